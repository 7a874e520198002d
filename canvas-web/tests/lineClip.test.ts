import { describe, expect, it } from 'vitest';
import { geometryOf } from '../src/ui/edgeGeometry';
import { Curve, clipCurve, splitCurve } from '../src/ui/lineClip';
import { LineLayer, RestingLine } from '../src/ui/lineLayer';

const BOX = { x: 0, y: 0, w: 1000, h: 500 };

const point = ([x0, y0, cx, cy, x1, y1]: Curve, t: number): [number, number] => [
  (1 - t) ** 2 * x0 + 2 * t * (1 - t) * cx + t ** 2 * x1,
  (1 - t) ** 2 * y0 + 2 * t * (1 - t) * cy + t ** 2 * y1,
];

/** Where on the curve a point is nearest: the nearest of many samples, narrowed down around it. */
function nearest(q: Curve, [x, y]: [number, number]): { t: number; d: number } {
  const d = (t: number) => {
    const [px, py] = point(q, Math.min(1, Math.max(0, t)));
    return Math.hypot(px - x, py - y);
  };
  let t = 0;
  for (let i = 0; i <= 20000; i++) if (d(i / 20000) < d(t)) t = i / 20000;
  let lo = t - 1 / 20000;
  let hi = t + 1 / 20000;
  for (let i = 0; i < 60; i++) {
    const a = lo + (hi - lo) / 3;
    const b = hi - (hi - lo) / 3;
    if (d(a) < d(b)) hi = b;
    else lo = a;
  }
  t = Math.min(1, Math.max(0, (lo + hi) / 2));
  return { t, d: d(t) };
}

const distanceTo = (q: Curve, p: [number, number]) => nearest(q, p).d;

/** The length along the curve up to a point on it, as a polyline of many steps. */
function lengthUpTo(q: Curve, p: [number, number]): number {
  const { t } = nearest(q, p);
  let len = 0;
  let [px, py] = point(q, 0);
  for (let i = 1; i <= 200000; i++) {
    const [nx, ny] = point(q, (t * i) / 200000);
    len += Math.hypot(nx - px, ny - py);
    [px, py] = [nx, ny];
  }
  return len;
}

const onEdge = ([x, y]: [number, number], b = BOX) =>
  Math.min(Math.abs(x - b.x), Math.abs(x - b.x - b.w), Math.abs(y - b.y), Math.abs(y - b.y - b.h));

describe('the parts of a line in the window', () => {
  it.each<[string, Curve, number]>([
    ['inside', [100, 100, 300, 50, 600, 400], -1],
    ['far off', [3000, 3000, 3200, 2900, 4000, 3500], 0],
    // Its three points' box overlaps the window's corner, the curve itself passes outside it.
    ['around a corner', [-200, 300, -200, -200, 300, -200], 0],
    ['one end inside', [500, 250, 3000, 250, 6000, 300], 1],
    ['both ends outside, crossing', [-5000, 200, 500, 300, 6000, 400], 1],
    ['both ends outside, across a corner', [-100, 200, 100, 100, 200, -100], 1],
    // In over the top edge, out again, and in again before it ends below the bottom one.
    ['out and back in', [100, -100, 500, 1400, 900, -100], 2],
  ])('%s', (_, q, parts) => {
    const got = clipCurve(q, BOX);
    if (parts < 0) return expect(got).toBe('whole');
    expect(got).not.toBe('whole');
    const pieces = got as Curve[];
    expect(pieces).toHaveLength(parts);
    for (const p of pieces) {
      const ends: [number, number][] = [
        [p[0], p[1]],
        [p[4], p[5]],
      ];
      // Each piece is a stretch of the same curve, ending at the window's edge or the line's end.
      for (const s of [0, 0.3, 0.5, 0.8, 1]) expect(distanceTo(q, point(p, s))).toBeLessThan(1e-6);
      for (const [x, y] of ends) {
        const lineEnd = [q.slice(0, 2), q.slice(4)].some(
          ([ex, ey]) => Math.hypot(ex - x, ey - y) < 1e-6,
        );
        if (!lineEnd) expect(onEdge([x, y])).toBeLessThan(1e-6);
      }
      // and it is inside the window.
      for (const s of [0.1, 0.5, 0.9]) {
        const [x, y] = point(p, s);
        expect(x >= BOX.x && x <= BOX.x + BOX.w && y >= BOX.y && y <= BOX.y + BOX.h).toBe(true);
      }
    }
  });

  it('starts a dashed piece a whole number of dash periods along the line', () => {
    const q: Curve = [-5000, 200, 500, 300, 6000, 400];
    const [p] = clipCurve(q, BOX, 8) as Curve[];
    const along = lengthUpTo(q, [p[0], p[1]]);
    const periods = along / 8;
    expect(Math.abs(periods - Math.round(periods)) * 8).toBeLessThan(0.05);
    // At most one period before the window's edge.
    expect(p[0]).toBeLessThanOrEqual(0);
    expect(p[0]).toBeGreaterThan(-8);
  });
});

describe('a line cut into pieces along it', () => {
  it.each<[string, Curve, number, number]>([
    ['short, one piece', [0, 0, 40, 30, 100, 20], 0, 1],
    ['long and bowed', [0, 0, 1300, 250, 2400, 900], 0, 13],
    ['long and dashed', [0, 0, 1300, 250, 2400, 900], 8, 13],
  ])('%s', (_, q, dash, count) => {
    const pieces = splitCurve(q, 200, dash);
    expect(pieces).toHaveLength(count);
    // From the line's start to its end, every piece on the line and none much longer than asked.
    expect(pieces[0].slice(0, 2)).toEqual(q.slice(0, 2));
    expect(pieces.at(-1)!.slice(4)).toEqual(q.slice(4));
    for (const p of pieces) {
      for (const t of [0.25, 0.5, 0.75]) expect(distanceTo(q, point(p, t))).toBeLessThan(0.01);
      expect(lengthUpTo(p, [p[4], p[5]])).toBeLessThan(1.25 * 200 + dash);
    }
    for (let i = 1; i < pieces.length; i++) {
      const [x, y] = pieces[i];
      const end = lengthUpTo(q, [pieces[i - 1][4], pieces[i - 1][5]]);
      const start = lengthUpTo(q, [x, y]);
      if (!dash) {
        // Each piece takes up where the one before ended.
        expect([x, y]).toEqual(pieces[i - 1].slice(4));
        continue;
      }
      // A dashed piece starts a whole number of periods along, within a period before the end of
      // the piece before: its dashes fall where the whole line's did.
      expect(Math.abs(start / dash - Math.round(start / dash)) * dash).toBeLessThan(0.05);
      expect(start).toBeLessThanOrEqual(end + 1e-6);
      expect(end - start).toBeLessThan(dash);
    }
  });
});

const lineOf = (kind: string, x0: number, y0: number, x1: number, y1: number): RestingLine => {
  const g = geometryOf({ cx: x0, cy: y0, hw: 10, hh: 10 }, { cx: x1, cy: y1, hw: 10, hh: 10 });
  return { kind, path: g.path, arrow: g.arrow, curve: g.curve };
};

describe('the lines at rest cut to the window', () => {
  it('draws what can show, leaves out what cannot, and brings a part back when the window reaches it', () => {
    const layer = new LineLayer();
    const across = lineOf('credit', -20000, 200, 20000, 300);
    const inside = lineOf('credit', 100, 100, 400, 200);
    const off = lineOf('influence', 9000, 9000, 9500, 9400);
    layer.put('across', across);
    layer.put('inside', inside);
    layer.put('off', off);
    let told = 0;
    layer.subscribe(() => told++);
    layer.clipTo(BOX);
    expect(told).toBe(1);
    const cut = layer.paths();
    // The line far off goes, with its head; the one inside stays as it was; the long one is cut.
    expect(cut.lines.map(([id, kind]) => [id, kind])).toEqual([
      ['across', 'credit'],
      ['inside', 'credit'],
    ]);
    expect(cut.arrows).toEqual([['inside', inside.arrow]]);
    expect(cut.lines[1][2]).toBe(inside.path);
    const credit = cut.lines[0][2];
    expect(credit).not.toBe(across.path);
    const numbers = credit.match(/-?[\d.]+(e-?\d+)?/g)!.map(Number);
    expect(Math.min(...numbers)).toBeGreaterThanOrEqual(-16 - 1e-6);
    expect(Math.max(...numbers)).toBeLessThanOrEqual(1016 + 1e-6);
    // The same window again is no change.
    layer.clipTo({ ...BOX });
    expect(told).toBe(1);
    // A pan to where the far line is brings it back whole.
    layer.clipTo({ x: 8000, y: 8500, w: 3000, h: 1500 });
    const there = layer.paths();
    expect(there.lines).toContainEqual(['off', 'influence', off.path]);
    expect(there.arrows).toEqual([['off', off.arrow]]);
    // Without a window every line is drawn whole.
    layer.clipTo(null);
    expect(layer.paths().lines).toEqual([
      ['across', 'credit', across.path],
      ['inside', 'credit', inside.path],
      ['off', 'influence', off.path],
    ]);
  });

  it('cuts a line put while the window is set, and a changed line again', () => {
    const layer = new LineLayer();
    layer.clipTo(BOX);
    layer.put('a', lineOf('credit', -20000, 200, 500, 300));
    const first = layer.paths().lines[0][2];
    expect(first).not.toBe(lineOf('credit', -20000, 200, 500, 300).path);
    expect(layer.paths().arrows).toHaveLength(1);
    // Its end moves out of the window: its head goes.
    layer.put('a', lineOf('credit', -20000, 200, 5000, 300));
    expect(layer.paths().lines[0][2]).not.toBe(first);
    expect(layer.paths().arrows).toEqual([]);
  });
});
