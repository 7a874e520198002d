import { describe, expect, it } from 'vitest';
import { gridStep } from '../src/ui/grid';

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
