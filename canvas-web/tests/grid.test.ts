import { describe, expect, it } from 'vitest';
import { gridHolds, gridLayer, gridStep } from '../src/ui/grid';

describe('grid dot spacing on screen', () => {
  it.each([
    [1, 24],
    [2.5, 60],
    [0.6, 14],
    // Zoomed out the spacing doubles instead of crowding below 14 px.
    [0.5, 24],
    [0.2, 19],
    [0.08, 15],
    // A zoom the view never reports still gives a usable grid.
    [0, 24],
    [Number.NaN, 24],
  ])('at zoom %d the dots are %d px apart', (zoom, step) => {
    expect(gridStep(zoom)).toBe(step);
  });
});

describe('the dot layer while the wheel zooms', () => {
  // Where the dots of a placed layer land on screen: they must sit where the board's own grid
  // at the view's zoom has them, a half step off its lines, whatever zoom they were painted at.
  const dotsOf = (x: number, zoom: number, painted: number) => {
    const layer = gridLayer(x, 0, zoom, painted);
    return [0, 1, 2, 3].map((i) => layer.x + layer.scale * (i + 0.5) * layer.step);
  };

  it.each([
    // painted at the view's zoom, and scaled from a zoom a little in or out
    [1, 1],
    [1.1, 1],
    [0.85, 1],
    [0.5, 0.45],
  ])('at zoom %d, painted at %d, the dots stay on the board', (zoom, painted) => {
    for (const x of [0, 13.5, -250, 1000.25]) {
      const spacing = gridStep(painted) * (zoom / painted);
      const dots = dotsOf(x, zoom, painted);
      // Each dot is a whole number of steps, plus a half, from the board's origin on screen.
      for (const d of dots) {
        const steps = (d - x) / spacing - 0.5;
        expect(Math.abs(steps - Math.round(steps))).toBeLessThan(1e-6);
      }
      // The layer starts at most one step above and left of the view, so it covers it.
      expect(dots[0] - 0.5 * spacing).toBeLessThanOrEqual(0);
      expect(dots[0] - 0.5 * spacing).toBeGreaterThanOrEqual(-spacing - 1e-9);
    }
  });

  it.each([
    [1, 1, true],
    [0.81, 1, true],
    [1.24, 1, true],
    // past the range the dots are painted again at the zoom
    [0.79, 1, false],
    [1.3, 1, false],
    [1, 0, false],
    [Number.NaN, 1, false],
  ])('zoom %d over dots painted at %d holds: %s', (zoom, painted, holds) => {
    expect(gridHolds(zoom, painted)).toBe(holds);
  });
});
