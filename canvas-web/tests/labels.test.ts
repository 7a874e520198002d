import { describe, expect, it } from 'vitest';
import { LabelSpot, pointOn, spreadLabels } from '../src/core/labels';

/** A straight line from (x0, y0) to (x1, y1) with a label w wide that may slide room each way. */
const line = (
  id: string,
  x0: number,
  y0: number,
  x1: number,
  y1: number,
  w = 80,
  room = 100,
): LabelSpot => ({
  id,
  w,
  h: 16,
  curve: [x0, y0, (x0 + x1) / 2, (y0 + y1) / 2, x1, y1],
  room,
});

function overlapping(spots: LabelSpot[], places: Map<string, { x: number; y: number }>): string[] {
  const found: string[] = [];
  for (let i = 0; i < spots.length; i++)
    for (let j = i + 1; j < spots.length; j++) {
      const a = spots[i];
      const b = spots[j];
      const p = places.get(a.id)!;
      const q = places.get(b.id)!;
      if (Math.abs(p.x - q.x) * 2 < a.w + b.w && Math.abs(p.y - q.y) * 2 < a.h + b.h)
        found.push(`${a.id}/${b.id}`);
    }
  return found;
}

/** How far the point is from the curve (sampled). */
function offCurve(spot: LabelSpot, p: { x: number; y: number }): number {
  let best = Infinity;
  for (let i = 0; i <= 1000; i++) {
    const q = pointOn(spot.curve, i / 1000);
    best = Math.min(best, Math.hypot(q.x - p.x, q.y - p.y));
  }
  return best;
}

describe('connection labels', () => {
  it('leaves a label alone where nothing else is', () => {
    const spot = line('a', 0, 0, 400, 0);
    expect(spreadLabels([spot]).get('a')).toEqual({ x: 200, y: 0 });
  });

  it.each([
    ['two lines crossing at their middles', [line('a', 0, 0, 400, 400), line('b', 400, 0, 0, 400)]],
    [
      'five lines side by side, close together',
      [0, 4, 8, 12, 16].map((y, i) => line(`l${i}`, 0, y, 600, y, 80, 250)),
    ],
    [
      'a fan of lines from one card',
      [-60, -30, 0, 30, 60].map((dy, i) => line(`f${i}`, 0, 0, 300, dy, 70, 90)),
    ],
  ])('slides %s apart along their own lines', (_, spots) => {
    const places = spreadLabels(spots);
    expect(overlapping(spots, places)).toEqual([]);
    for (const s of spots) expect(offCurve(s, places.get(s.id)!)).toBeLessThan(1);
  });

  it('stacks labels whose lines have no room to slide', () => {
    const spots = [0, 3, 6].map((y, i) => line(`s${i}`, 0, y, 120, y, 90, 0));
    const places = spreadLabels(spots);
    expect(overlapping(spots, places)).toEqual([]);
    for (const s of spots) expect(places.get(s.id)!.x).toBe(60);
  });

  it('places the same labels the same way whatever order they come in', () => {
    const spots = [0, 4, 8, 12].map((y, i) => line(`l${i}`, 0, y, 600, y));
    const forward = spreadLabels(spots);
    const backward = spreadLabels([...spots].reverse());
    expect([...backward.entries()].sort()).toEqual([...forward.entries()].sort());
  });
});
