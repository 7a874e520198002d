// Where the connections' labels go so that they stay readable: each at the middle of its line,
// unless another label is there already; then slid along its own line, and where the line has
// no room left, stacked beside the labels it would cover.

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

/** Space kept between two labels. */
const GAP = 2;
/** How far apart the tries along a line are, in board units. */
const STEP = 6;
/** How many labels high a stack may grow on either side. */
const STACK = 6;
const CELL = 96;

interface Placed {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** A cell's key; cells far enough apart to share one only cost an extra comparison. */
const cellKey = (i: number, j: number) => i * 100_003 + j;

/** Labels already placed, found by where they are. */
class Taken {
  private readonly cells = new Map<number, Placed[]>();

  covers(x: number, y: number, w: number, h: number): boolean {
    const i1 = Math.floor((x + w / 2) / CELL);
    const j0 = Math.floor((y - h / 2) / CELL);
    const j1 = Math.floor((y + h / 2) / CELL);
    for (let i = Math.floor((x - w / 2) / CELL); i <= i1; i++)
      for (let j = j0; j <= j1; j++) {
        const list = this.cells.get(cellKey(i, j));
        if (list)
          for (const o of list)
            if (
              Math.abs(o.x - x) * 2 < o.w + w + GAP * 2 &&
              Math.abs(o.y - y) * 2 < o.h + h + GAP * 2
            )
              return true;
      }
    return false;
  }

  add(b: Placed): void {
    const i1 = Math.floor((b.x + b.w / 2) / CELL);
    const j0 = Math.floor((b.y - b.h / 2) / CELL);
    const j1 = Math.floor((b.y + b.h / 2) / CELL);
    for (let i = Math.floor((b.x - b.w / 2) / CELL); i <= i1; i++)
      for (let j = j0; j <= j1; j++) {
        const key = cellKey(i, j);
        const list = this.cells.get(key);
        if (list) list.push(b);
        else this.cells.set(key, [b]);
      }
  }
}

/**
 * The free place nearest the middle of the spot's line: along the line within its room, then
 * stacked above and below the middle. Tried one by one, as most labels are free at the middle.
 */
function freePlace(spot: LabelSpot, at: LabelPlace, taken: Taken): LabelPlace {
  const { w, h } = spot;
  if (!taken.covers(at.x, at.y, w, h)) return at;
  const [x0, y0, , , x1, y1] = spot.curve;
  const len = Math.hypot(x1 - x0, y1 - y0) || 1;
  for (let d = STEP; d <= spot.room; d += STEP)
    for (const t of [0.5 + d / len, 0.5 - d / len]) {
      const p = pointOn(spot.curve, t);
      if (!taken.covers(p.x, p.y, w, h)) return p;
    }
  for (let k = 1; k <= STACK; k++)
    for (const dy of [k * (h + GAP), -k * (h + GAP)])
      if (!taken.covers(at.x, at.y + dy, w, h)) return { x: at.x, y: at.y + dy };
  return at;
}

/**
 * Places every label so that none covers another where that can be done: in a fixed order (top
 * to bottom, then left to right, then by id), each takes the free place nearest its line's
 * middle, trying along its own line within its room, then stacked above and below the middle.
 * A label with no free place left stays at its middle.
 */
export function spreadLabels(spots: readonly LabelSpot[]): Map<string, LabelPlace> {
  const middles = spots.map((s) => ({ spot: s, at: pointOn(s.curve, 0.5) }));
  middles.sort(
    (a, b) =>
      a.at.y - b.at.y ||
      a.at.x - b.at.x ||
      (a.spot.id < b.spot.id ? -1 : a.spot.id > b.spot.id ? 1 : 0),
  );
  const taken = new Taken();
  const places = new Map<string, LabelPlace>();
  for (const { spot, at } of middles) {
    const free = freePlace(spot, at, taken);
    taken.add({ x: free.x, y: free.y, w: spot.w, h: spot.h });
    places.set(spot.id, free);
  }
  return places;
}
