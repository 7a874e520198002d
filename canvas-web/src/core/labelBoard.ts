// Where the connections' labels go among each other and the cards. Placing is greedy in a fixed
// order, so a label's place depends only on the cards and on the labels before it whose places
// it could try. A change (a connection moving with a dragged card, a card moving) places again
// only the labels that could see it, and what they then see, which comes out the same as placing
// every label again.

import { Cells } from './cells';
import { Box, boxOf } from './layout';
import { LabelPlace, LabelSpot, pointOn } from './labels';
import { OrderedQueue } from './orderedQueue';
import { BoardNode } from './types';

/** Space kept between two labels. */
const GAP = 2;
/** How far apart the tries along a line are, in board units. */
const STEP = 6;
/** How many labels high a stack may grow on either side. */
const STACK = 6;

/** A label being placed, with the places it tries and where it went. */
interface Entry {
  spot: LabelSpot;
  /**
   * The places it tries, in order, x and y by turns: the middle first. Worked out as far as they
   * are looked at (most labels take one of their first few), up to `known` numbers.
   */
  tries: Float64Array;
  known: number;
  /** How many places it tries along its line on each side of the middle, and the line's length. */
  along: number;
  len: number;
  /**
   * How many of its tries (x and y each) its place depends on: those up to the one it took, or
   * all of them when none was clear of labels and cards.
   */
  reach: number;
  /** The box around the places its place depends on, widened by its size and the gap. */
  region: [x0: number, y0: number, x1: number, y1: number] | null;
  place: LabelPlace | null;
  /** Where the label it replaced was, kept as the same object if it stays there. */
  prior: LabelPlace | null;
  /** Marks that it was met in a search already, so that a search meets it once. */
  seen: number;
}

const midX = (e: Entry) => e.tries[0];
const midY = (e: Entry) => e.tries[1];

/** The fixed order labels are placed in: by their middles, top to bottom, left to right, then id. */
function before(a: Entry, b: Entry): boolean {
  const dy = midY(a) - midY(b);
  if (dy !== 0) return dy < 0;
  const dx = midX(a) - midX(b);
  if (dx !== 0) return dx < 0;
  return a.spot.id < b.spot.id;
}

/**
 * The places a label tries: its middle, along its line within its room (one step further each
 * way by turns), then stacked above and below the middle. Only the middle is worked out here.
 */
function entryOf(spot: LabelSpot): Entry {
  const [x0, y0, , , x1, y1] = spot.curve;
  const len = Math.hypot(x1 - x0, y1 - y0) || 1;
  const along = Math.max(0, Math.floor(spot.room / STEP));
  const tries = new Float64Array(2 + along * 4 + STACK * 4);
  const mid = pointOn(spot.curve, 0.5);
  tries[0] = mid.x;
  tries[1] = mid.y;
  return {
    spot,
    tries,
    known: 2,
    along,
    len,
    reach: 0,
    region: null,
    place: null,
    prior: null,
    seen: 0,
  };
}

/** Works out the entry's tries up to and including the one at `k` (its x; y follows). */
function knowTry(e: Entry, k: number): void {
  const t = e.tries;
  for (let at = e.known; at <= k; at += 2) {
    const j = at / 2;
    if (j <= 2 * e.along) {
      const i = Math.ceil(j / 2);
      const p = pointOn(e.spot.curve, 0.5 + ((j % 2 ? 1 : -1) * (i * STEP)) / e.len);
      t[at] = p.x;
      t[at + 1] = p.y;
    } else {
      const s = j - 1 - 2 * e.along;
      const i = Math.floor(s / 2) + 1;
      t[at] = t[0];
      t[at + 1] = t[1] + (s % 2 ? -1 : 1) * i * (e.spot.h + GAP);
    }
  }
  if (k + 2 > e.known) e.known = k + 2;
}

/** The box around an entry's first tries (x and y each), widened by its size and the gap. */
function regionOf(e: Entry, reach: number): [number, number, number, number] {
  const t = e.tries;
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (let k = 0; k < reach; k += 2) {
    if (t[k] < x0) x0 = t[k];
    if (t[k] > x1) x1 = t[k];
    if (t[k + 1] < y0) y0 = t[k + 1];
    if (t[k + 1] > y1) y1 = t[k + 1];
  }
  const hw = e.spot.w / 2 + GAP;
  const hh = e.spot.h / 2 + GAP;
  return [x0 - hw, y0 - hh, x1 + hw, y1 + hh];
}

const sameSpot = (a: LabelSpot, b: LabelSpot) =>
  a.w === b.w && a.h === b.h && a.room === b.room && a.curve.every((v, i) => v === b.curve[i]);

/** The left, top, right and bottom of a label placed at p. */
const boxAt = (e: Entry, p: LabelPlace): [number, number, number, number] => [
  p.x - e.spot.w / 2,
  p.y - e.spot.h / 2,
  p.x + e.spot.w / 2,
  p.y + e.spot.h / 2,
];

/**
 * The labels of a board and where they go, placed again after a change only where it could
 * matter. Each label, in a fixed order (top to bottom, then left to right, then by id), takes
 * the first place it tries that covers no label before it and no card: its middle, along its
 * own line within its room, then stacked above and below the middle; else the first that covers
 * no label before it, else its middle.
 */
export class LabelBoard {
  private readonly entries = new Map<string, Entry>();
  /** Every placed entry by the box around the places its place depends on. */
  private readonly regions = new Cells<Entry>();
  /** Every placed entry by its label's box. */
  private readonly placed = new Cells<Entry>();
  private readonly cards = new Cells<Box>();
  private cardList: readonly BoardNode[] = [];
  private readonly cardBoxes = new Map<string, Box>();
  /** Entries new or changed since the last placing, and boxes whose labels must be placed again. */
  private readonly fresh = new Set<Entry>();
  private readonly touched: [number, number, number, number][] = [];
  private stamp = 0;
  /** What the last `freePlace` depended on. */
  private reach = 0;

  /** A label to place, or placed again when it changed; whether it did. */
  put(spot: LabelSpot): boolean {
    const old = this.entries.get(spot.id);
    if (old && sameSpot(old.spot, spot)) return false;
    if (old) this.forget(old);
    const e = entryOf(spot);
    e.prior = old ? (old.place ?? old.prior) : null;
    this.entries.set(spot.id, e);
    this.fresh.add(e);
    return true;
  }

  /** Takes a label away; whether it was there. */
  drop(id: string): boolean {
    const old = this.entries.get(id);
    if (!old) return false;
    this.forget(old);
    this.entries.delete(id);
    return true;
  }

  /**
   * The cards labels keep clear of (sections are not cards: labels may lie on them). A list that
   * keeps its cards in place, a few replaced (a drag frame), is taken in from those; whether any
   * card's rectangle changed.
   */
  setCards(nodes: readonly BoardNode[]): boolean {
    const prev = this.cardList;
    if (nodes === prev) return false;
    this.cardList = nodes;
    let changed = false;
    const take = (n: BoardNode) => {
      if (n.type === 'frame') return;
      const r = boxOf(n);
      const old = this.cardBoxes.get(n.id);
      // A card being dragged counts where it was picked up until it is let go, so the labels
      // it passes keep still rather than scatter on every frame, and settle once.
      if (old && n.dragging) return;
      if (old && old.x === r.x && old.y === r.y && old.w === r.w && old.h === r.h) return;
      if (old) this.dropCard(n.id, old);
      this.cardBoxes.set(n.id, r);
      this.cards.add(r.x, r.y, r.x + r.w, r.y + r.h, r);
      this.touched.push([r.x, r.y, r.x + r.w, r.y + r.h]);
      changed = true;
    };
    if (nodes.length === prev.length) {
      // Only records that were replaced are looked into, so the rest cost a comparison each.
      const replaced: BoardNode[] = [];
      let inPlace = true;
      for (let i = 0; i < nodes.length && inPlace; i++)
        if (nodes[i] !== prev[i]) {
          inPlace = nodes[i].id === prev[i].id;
          replaced.push(nodes[i]);
        }
      if (inPlace) {
        for (const n of replaced) take(n);
        return changed;
      }
    }
    const ids = new Set<string>();
    for (const n of nodes) {
      ids.add(n.id);
      take(n);
    }
    for (const [id, r] of [...this.cardBoxes])
      if (!ids.has(id)) {
        this.dropCard(id, r);
        changed = true;
      }
    return changed;
  }

  /** Where the label goes now: the same object while it stays put; none if it is not here. */
  placeOf(id: string): LabelPlace | undefined {
    if (this.fresh.size || this.touched.length) this.placeAgain();
    return this.entries.get(id)?.place ?? undefined;
  }

  /** Every label's place. */
  places(): Map<string, LabelPlace> {
    if (this.fresh.size || this.touched.length) this.placeAgain();
    const out = new Map<string, LabelPlace>();
    for (const [id, e] of this.entries) out.set(id, e.place!);
    return out;
  }

  private forget(e: Entry): void {
    if (e.region) this.regions.remove(...e.region, e);
    this.fresh.delete(e);
    if (!e.place) return;
    const box = boxAt(e, e.place);
    this.placed.remove(...box, e);
    this.touched.push(box);
  }

  private dropCard(id: string, r: Box): void {
    this.cards.remove(r.x, r.y, r.x + r.w, r.y + r.h, r);
    this.cardBoxes.delete(id);
    this.touched.push([r.x, r.y, r.x + r.w, r.y + r.h]);
  }

  /**
   * Queues, once, every placed entry whose place depends on a place touching the box (and that
   * comes after the one given).
   */
  private queueSeeing(box: readonly number[], queue: OrderedQueue<Entry>, after?: Entry): void {
    const [x0, y0, x1, y1] = box;
    const stamp = ++this.stamp;
    this.regions.some(x0, y0, x1, y1, (e) => {
      if (e.seen === stamp) return false;
      e.seen = stamp;
      const [rx0, ry0, rx1, ry1] = e.region!;
      if (rx0 <= x1 && x0 <= rx1 && ry0 <= y1 && y0 <= ry1 && (!after || before(after, e)))
        queue.push(e);
      return false;
    });
  }

  private placeAgain(): void {
    const queue = new OrderedQueue(before);
    for (const e of this.fresh) queue.push(e);
    for (const box of this.touched) this.queueSeeing(box, queue);
    this.fresh.clear();
    this.touched.length = 0;
    // In the placing order: an entry placed again only moves the ones after it.
    while (queue.size) {
      const e = queue.pop();
      const k = this.freePlace(e);
      if (this.reach !== e.reach || !e.region) {
        if (e.region) this.regions.remove(...e.region, e);
        e.reach = this.reach;
        e.region = regionOf(e, e.reach);
        this.regions.add(...e.region, e);
      }
      let p: LabelPlace = { x: e.tries[k], y: e.tries[k + 1] };
      const old = e.place;
      if (old && old.x === p.x && old.y === p.y) continue;
      if (e.prior && e.prior.x === p.x && e.prior.y === p.y) p = e.prior;
      e.prior = null;
      if (old) {
        const box = boxAt(e, old);
        this.placed.remove(...box, e);
        this.queueSeeing(box, queue, e);
      }
      e.place = p;
      const box = boxAt(e, p);
      this.placed.add(...box, e);
      this.queueSeeing(box, queue, e);
    }
  }

  private coversLabel(e: Entry, x: number, y: number): boolean {
    const { w, h } = e.spot;
    const hw = w / 2 + GAP;
    const hh = h / 2 + GAP;
    return this.placed.some(x - hw, y - hh, x + hw, y + hh, (o) => {
      if (o === e || !o.place || !before(o, e)) return false;
      return (
        Math.abs(o.place.x - x) * 2 < o.spot.w + w + GAP * 2 &&
        Math.abs(o.place.y - y) * 2 < o.spot.h + h + GAP * 2
      );
    });
  }

  private coversCard(e: Entry, x: number, y: number): boolean {
    const { w, h } = e.spot;
    const x0 = x - w / 2;
    const y0 = y - h / 2;
    const x1 = x + w / 2;
    const y1 = y + h / 2;
    return this.cards.some(
      x0,
      y0,
      x1,
      y1,
      (r) => x0 < r.x + r.w && r.x < x1 && y0 < r.y + r.h && r.y < y1,
    );
  }

  /** Where the entry's place is among its tries; how many it depends on goes to `reach`. */
  private freePlace(e: Entry): number {
    const t = e.tries;
    let clearOfLabels = -1;
    for (let k = 0; k < t.length; k += 2) {
      if (k >= e.known) knowTry(e, k);
      if (this.coversLabel(e, t[k], t[k + 1])) continue;
      if (!this.coversCard(e, t[k], t[k + 1])) {
        this.reach = k + 2;
        return k;
      }
      if (clearOfLabels < 0) clearOfLabels = k;
    }
    this.reach = t.length;
    return Math.max(0, clearOfLabels);
  }
}

/** Places every label among the cards at once (see `LabelBoard`). */
export function spreadLabels(
  spots: readonly LabelSpot[],
  cards: readonly BoardNode[] = [],
): Map<string, LabelPlace> {
  const board = new LabelBoard();
  for (const s of spots) board.put(s);
  board.setCards(cards);
  return board.places();
}
