// Where the connections' labels go so that they stay readable: each at the middle of its line,
// unless another label or a card is there; then slid along its own line, and where the line has
// no room left, stacked beside the middle. A label with no place clear of the cards takes the
// first place clear of the other labels (labels are drawn above the cards, so it still reads),
// and one with neither stays at its middle.

/** A label to place: its size and the curve it belongs to (a quadratic from p0 over c to p1). */
export interface LabelSpot {
  id: string;
  w: number;
  h: number;
  curve: readonly [x0: number, y0: number, cx: number, cy: number, x1: number, y1: number];
  /** How far the label's centre may move from the middle along the line, each way. */
  room: number;
}

/** A label's centre. */
export interface LabelPlace {
  x: number;
  y: number;
}

/** The point of the curve at t (0 at p0, 1 at p1). */
export function pointOn(curve: LabelSpot['curve'], t: number): LabelPlace {
  const [x0, y0, cx, cy, x1, y1] = curve;
  const a = (1 - t) * (1 - t);
  const b = 2 * (1 - t) * t;
  const c = t * t;
  return { x: a * x0 + b * cx + c * x1, y: a * y0 + b * cy + c * y1 };
}

/** The height of a connection's label and the width of one character of it, estimated. */
const LABEL_HEIGHT = 16;
const CHARACTER_WIDTH = 6.1;

/**
 * The label a connection shows (its text and the count of its sources), as a spot to place; none
 * when it has nothing to show. The width is estimated from the text: measuring each label would
 * cost a layout per connection. A connection shorter than its label still shows it, at or near
 * its middle, since what it says is found nowhere else on the board.
 */
export function labelSpotOf(
  id: string,
  characters: number,
  evidence: number,
  curve: LabelSpot['curve'],
  len: number,
): LabelSpot | null {
  if (characters === 0 && evidence === 0) return null;
  const w = (characters + (evidence > 0 ? 4 : 0)) * CHARACTER_WIDTH + 12;
  // It may slide along its line as far as it stays clear of the cards at the ends.
  return { id, w, h: LABEL_HEIGHT, curve, room: Math.max(0, (len - w) / 2 - 12) };
}
