import { describe, expect, it } from 'vitest';
import { MAX_PITCH, fitIntoBall, project } from '../src/core/mapProjection';

describe('the sonic map in three dimensions', () => {
  it('fits the points into the unit ball around the middle of their range', () => {
    const pts = fitIntoBall([
      [10, 0, 0],
      [-10, 0, 0],
      [0, 5, 3],
    ]);
    expect(Math.max(...pts.map((p) => Math.hypot(p.x, p.y, p.z)))).toBeCloseTo(1);
    expect(pts[0].x).toBeCloseTo(-pts[1].x);
  });

  it('keeps the third component as depth, front to back', () => {
    const [near, far] = fitIntoBall([
      [0, 0, 1],
      [0, 0, -1],
    ]).map((p) => project(p, 0, 0));
    expect(near.depth).toBeGreaterThan(far.depth);
    expect(near.x).toBeCloseTo(far.x);
  });

  it.each([
    ['a quarter turn brings depth across', Math.PI / 2, 0, { x: 1, y: 0 }],
    ['tipping brings depth down', 0, Math.PI / 2, { x: 0, y: -1 }],
  ])('turns: %s', (_n, yaw, pitch, want) => {
    const p = project({ x: 0, y: 0, z: 1 }, yaw, pitch);
    expect(p.x).toBeCloseTo(want.x);
    expect(p.y).toBeCloseTo(want.y);
  });

  it('never carries a point off the field however it is turned', () => {
    const pts = fitIntoBall([
      [1, 1, 1],
      [-1, -1, -1],
      [1, -1, 0.5],
    ]);
    for (const yaw of [0, 0.7, 2, 4])
      for (const pitch of [-MAX_PITCH, 0, MAX_PITCH])
        for (const p of pts.map((q) => project(q, yaw, pitch))) {
          expect(Math.abs(p.x)).toBeLessThanOrEqual(1 + 1e-9);
          expect(Math.abs(p.y)).toBeLessThanOrEqual(1 + 1e-9);
          expect(p.depth).toBeGreaterThanOrEqual(-1e-9);
          expect(p.depth).toBeLessThanOrEqual(1 + 1e-9);
        }
  });
});
