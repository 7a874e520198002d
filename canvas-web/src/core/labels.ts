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

/** Labels already placed, found by where they are. */
class Taken {
  private readonly cells = new Map<string, Placed[]>();

  private *keys(b: Placed) {
    for (let i = Math.floor((b.x - b.w / 2) / CELL); i <= Math.floor((b.x + b.w / 2) / CELL); i++)
      for (let j = Math.floor((b.y - b.h / 2) / CELL); j <= Math.floor((b.y + b.h / 2) / CELL); j++)
        yield `${i},${j}`;
  }

  covers(b: Placed): boolean {
    for (const key of this.keys(b))
      for (const o of this.cells.get(key) ?? [])
        if (
          Math.abs(o.x - b.x) * 2 < o.w + b.w + GAP * 2 &&
          Math.abs(o.y - b.y) * 2 < o.h + b.h + GAP * 2
        )
          return true;
    return false;
  }

  add(b: Placed): void {
    for (const key of this.keys(b)) {
      const list = this.cells.get(key);
      if (list) list.push(b);
      else this.cells.set(key, [b]);
    }
  }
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
    const [x0, y0, , , x1, y1] = spot.curve;
    const len = Math.hypot(x1 - x0, y1 - y0) || 1;
    const tries: LabelPlace[] = [at];
    for (let d = STEP; d <= spot.room; d += STEP)
      tries.push(pointOn(spot.curve, 0.5 + d / len), pointOn(spot.curve, 0.5 - d / len));
    for (let k = 1; k <= STACK; k++) {
      const dy = k * (spot.h + GAP);
      tries.push({ x: at.x, y: at.y + dy }, { x: at.x, y: at.y - dy });
    }
    const free = tries.find((p) => !taken.covers({ ...p, w: spot.w, h: spot.h })) ?? at;
    taken.add({ ...free, w: spot.w, h: spot.h });
    places.set(spot.id, free);
  }
  return places;
}
