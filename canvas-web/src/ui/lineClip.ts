// The parts of a connection's curve that lie in a box. The lines at rest are drawn only as far
// as they can show: a line to a card far off would otherwise make the drawing span the board,
// and the engine draws (and keeps) far more of it than the view needs.

import { Box } from '../core/layout';

/** A quadratic curve: from, over, to. */
export type Curve = [x0: number, y0: number, cx: number, cy: number, x1: number, y1: number];

const at = (a: number, c: number, b: number, t: number) =>
  (1 - t) * (1 - t) * a + 2 * t * (1 - t) * c + t * t * b;

/** The part of the curve from t0 to t1, itself a quadratic curve (its control point by blossoming). */
function part(q: Curve, t0: number, t1: number): Curve {
  const [x0, y0, cx, cy, x1, y1] = q;
  const mid = (a: number, c: number, b: number) =>
    (1 - t0) * (1 - t1) * a + ((1 - t0) * t1 + t0 * (1 - t1)) * c + t0 * t1 * b;
  return [
    at(x0, cx, x1, t0),
    at(y0, cy, y1, t0),
    mid(x0, cx, x1),
    mid(y0, cy, y1),
    at(x0, cx, x1, t1),
    at(y0, cy, y1, t1),
  ];
}

/** Where, strictly between the ends, the coordinate a-c-b of the curve equals v. */
function crossings(a: number, c: number, b: number, v: number, out: number[]): void {
  // (a - 2c + b) t² + 2 (c - a) t + (a - v) = 0
  const qa = a - 2 * c + b;
  const qb = 2 * (c - a);
  const qc = a - v;
  const push = (t: number) => {
    if (t > 0 && t < 1) out.push(t);
  };
  if (Math.abs(qa) < 1e-12) {
    if (qb !== 0) push(-qc / qb);
    return;
  }
  const disc = qb * qb - 4 * qa * qc;
  if (disc < 0) return;
  const s = Math.sqrt(disc);
  push((-qb - s) / (2 * qa));
  push((-qb + s) / (2 * qa));
}

/** The length of the curve from its start to t (Gauss–Legendre, five points: the speed is smooth). */
const GAUSS: [number, number][] = [
  [0, 0.5688888888888889],
  [-0.5384693101056831, 0.47862867049936647],
  [0.5384693101056831, 0.47862867049936647],
  [-0.906179845938664, 0.23692688538684],
  [0.906179845938664, 0.23692688538684],
];
function lengthTo(q: Curve, t: number): number {
  const [x0, y0, cx, cy, x1, y1] = q;
  let sum = 0;
  for (const [u, w] of GAUSS) {
    const s = (t * (u + 1)) / 2;
    const dx = 2 * (1 - s) * (cx - x0) + 2 * s * (x1 - cx);
    const dy = 2 * (1 - s) * (cy - y0) + 2 * s * (y1 - cy);
    sum += w * Math.hypot(dx, dy);
  }
  return (sum * t) / 2;
}

/**
 * The latest point at or before t from which a dash pattern of the given period, started
 * afresh, lines up with the pattern started at the curve's start: a whole number of periods
 * along the curve.
 */
function dashStart(q: Curve, t: number, period: number): number {
  const want = Math.floor(lengthTo(q, t) / period) * period;
  if (want <= 0) return 0;
  let lo = 0;
  let hi = t;
  for (let i = 0; i < 40; i++) {
    const m = (lo + hi) / 2;
    if (lengthTo(q, m) < want) lo = m;
    else hi = m;
  }
  return lo;
}

const within = (x: number, y: number, b: Box) =>
  x >= b.x && x <= b.x + b.w && y >= b.y && y <= b.y + b.h;

/**
 * The parts of the curve inside the box: 'whole' when all of it is inside, else the parts (none
 * when it misses the box). A dashed line (its dash period given) has each part start a whole
 * number of periods along the curve, so its dashes fall where they fell on the whole line.
 */
export function clipCurve(q: Curve, b: Box, dashPeriod = 0): 'whole' | Curve[] {
  const [x0, y0, cx, cy, x1, y1] = q;
  // The curve lies within the triangle of its three points.
  const minX = Math.min(x0, cx, x1);
  const maxX = Math.max(x0, cx, x1);
  const minY = Math.min(y0, cy, y1);
  const maxY = Math.max(y0, cy, y1);
  if (minX >= b.x && maxX <= b.x + b.w && minY >= b.y && maxY <= b.y + b.h) return 'whole';
  if (maxX < b.x || minX > b.x + b.w || maxY < b.y || minY > b.y + b.h) return [];
  const ts = [0, 1];
  crossings(x0, cx, x1, b.x, ts);
  crossings(x0, cx, x1, b.x + b.w, ts);
  crossings(y0, cy, y1, b.y, ts);
  crossings(y0, cy, y1, b.y + b.h, ts);
  ts.sort((p, r) => p - r);
  // Runs of the spans between crossings whose middle is inside.
  const runs: [number, number][] = [];
  for (let i = 0; i + 1 < ts.length; i++) {
    const t0 = ts[i];
    const t1 = ts[i + 1];
    if (t1 - t0 < 1e-9) continue;
    const m = (t0 + t1) / 2;
    if (!within(at(x0, cx, x1, m), at(y0, cy, y1, m), b)) continue;
    const last = runs[runs.length - 1];
    if (last && last[1] === t0) last[1] = t1;
    else runs.push([t0, t1]);
  }
  if (runs.length === 1 && runs[0][0] === 0 && runs[0][1] === 1) return 'whole';
  return runs.map(([t0, t1]) => part(q, dashPeriod > 0 ? dashStart(q, t0, dashPeriod) : t0, t1));
}

/**
 * The curve cut into pieces of at most about `step` units along it. A dashed line (its dash
 * period given) has each piece start a whole number of periods along the curve, so its dashes
 * fall where they fell on the whole line.
 */
export function splitCurve(q: Curve, step: number, dashPeriod = 0): Curve[] {
  const n = Math.max(1, Math.ceil(lengthTo(q, 1) / step));
  const pieces: Curve[] = [];
  for (let i = 0; i < n; i++) {
    const t0 = i / n;
    pieces.push(part(q, dashPeriod > 0 ? dashStart(q, t0, dashPeriod) : t0, (i + 1) / n));
  }
  return pieces;
}

/** A curve as path data, written as a connection's own curve is. */
export const curvePath = ([x0, y0, cx, cy, x1, y1]: Curve): string =>
  `M${x0},${y0} Q${cx},${cy} ${x1},${y1}`;

/** A coordinate to a hundredth of a unit, as the arrow heads and the cut pieces are written. */
export const hundredth = (v: number) => Math.round(v * 100) / 100;

/** A piece of a curve as path data. */
export const piecePath = (q: Curve): string => curvePath(q.map(hundredth) as Curve);

/** Whether a point is in the box. */
export const pointWithin = within;
