// The shape of a connection: a curve between two cards' borders, bowed a little to one side,
// and its arrow head as a path of its own, so lines can be drawn many to one element.

import { LINE_BEND_MAX } from '../core/types';
import { Curve, curvePath, hundredth as r } from './lineClip';

export interface Box {
  /** The centre and half the size. */
  cx: number;
  cy: number;
  hw: number;
  hh: number;
}

export interface Geometry {
  path: string;
  /** The arrow head at the target end for a line at rest, a closed triangle. */
  arrow: string;
  /** The target end and the direction the curve arrives in, for heads of other widths. */
  end: { x: number; y: number; ux: number; uy: number };
  len: number;
  /** The middle of the curve, where the label sits. */
  mx: number;
  my: number;
  /** The curve itself: from, over, to. */
  curve: Curve;
}

/** Where the line from a box's centre towards a point leaves the box. */
function border(b: Box, tx: number, ty: number) {
  const dx = tx - b.cx;
  const dy = ty - b.cy;
  if (dx === 0 && dy === 0) return { x: b.cx, y: b.cy };
  const s = Math.min(b.hw / Math.abs(dx || 1e-9), b.hh / Math.abs(dy || 1e-9));
  return { x: b.cx + dx * s, y: b.cy + dy * s };
}

/**
 * The arrow head for a line of the given width ending at (x, y) in direction (ux, uy): the
 * triangle a stock 10 by 10 marker drew, 0.7 line widths per unit, its tip one unit past the end.
 */
export function arrowHead(x: number, y: number, ux: number, uy: number, width: number): string {
  const s = 0.7 * width;
  const tip = { x: x + ux * s, y: y + uy * s };
  const bx = x - ux * 9 * s;
  const by = y - uy * 9 * s;
  const px = -uy * 5 * s;
  const py = ux * 5 * s;
  return `M${r(tip.x)},${r(tip.y)}L${r(bx + px)},${r(by + py)}L${r(bx - px)},${r(by - py)}Z`;
}

/** The line width of a connection at rest and of a selected one. */
export const LINE_WIDTH = 1.6;
export const SELECTED_LINE_WIDTH = 2.6;

export function geometryOf(a: Box, b: Box): Geometry {
  const p0 = border(a, b.cx, b.cy);
  const p1 = border(b, a.cx, a.cy);
  const dx = p1.x - p0.x;
  const dy = p1.y - p0.y;
  const len = Math.hypot(dx, dy) || 1;
  const bend = Math.min(LINE_BEND_MAX, len * 0.12);
  const cx = (p0.x + p1.x) / 2 - (dy / len) * bend;
  const cy = (p0.y + p1.y) / 2 + (dx / len) * bend;
  // The curve arrives along the line from its control point.
  const ex = p1.x - cx;
  const ey = p1.y - cy;
  const el = Math.hypot(ex, ey) || 1;
  const end = { x: p1.x, y: p1.y, ux: ex / el, uy: ey / el };
  const curve: Curve = [p0.x, p0.y, cx, cy, p1.x, p1.y];
  return {
    path: curvePath(curve),
    arrow: arrowHead(end.x, end.y, end.ux, end.uy, LINE_WIDTH),
    end,
    len,
    mx: 0.25 * p0.x + 0.5 * cx + 0.25 * p1.x,
    my: 0.25 * p0.y + 0.5 * cy + 0.25 * p1.y,
    curve,
  };
}
