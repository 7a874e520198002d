// While cards are dragged by the pointer, the view is given only the connections in play. The
// view tells every connection it holds about each frame's new card places (each works out where
// its ends are), which on a big board costs more than the drag itself; a connection whose ends
// stay put draws nothing new, its line is in the shared lines of connections at rest, and the
// pointer, busy dragging, cannot hover or click it. Those are left out until the drop and keep
// what they drew meanwhile. The view walks every card it holds on each frame too, so it is given
// only the cards near what it shows, those that move and the ends of the connections in play:
// the window reaches a viewport past the view each way, more after a zoom in, and a frame would
// cost what the window holds rather than what moved.
// After the drop the connections come back a few a frame, nearest the drop first: all at once
// would hold up the frame after the drop for as long as a view's worth of connections takes to
// be drawn anew.

import { Box, boxOf, grownBy, overlaps, reachesOut } from './layout';
import { BoardEdge, BoardNode, XY } from './types';

/** A pointer drag of cards, from its start until every connection is back in the view. */
export interface CardDrag {
  /** The cards that move: those dragged, those selected, those a dragged section carries. */
  moving: ReadonlySet<string>;
  /** The window's cards when the drag began, and by id: one changed since, not by the drag, moves too. */
  start: readonly BoardNode[];
  cards: ReadonlyMap<string, BoardNode>;
  /** Connections kept in play whatever they touch (the one holding the keyboard focus). */
  kept: ReadonlySet<string>;
  /** The connections' records when the drag began: one changed since is in play. */
  records: ReadonlySet<BoardEdge>;
  /** The part of the board the view is given cards from: around the view, a margin each way. */
  near: Box;
  /**
   * The view moved or changed size during the drag (the view follows a card dragged to its
   * edge), so that connections not drawn when it began may come into sight.
   */
  viewMoved?: boolean;
  /** Once the cards are let go: the parked connections in the order they come back, and those back. */
  returning?: Returning;
}

export interface Returning {
  /** The parked connections that were drawn, nearest the drop first. */
  order: readonly string[];
  /** How many of them are back. */
  next: number;
  /** Every parked connection back in the view: those not drawn came back at the drop. */
  back: ReadonlySet<string>;
}

export interface EdgesInPlay {
  /** The connections given to the view, in their order. */
  edges: BoardEdge[];
  /** Those left out for the rest of the drag. */
  parked: Set<string>;
}

/**
 * The connections among `edges` the view is given during the drag: every one with an end that
 * moves or `changed`, selected, kept, busy or changed since the drag began, and once the view moved, every one not
 * drawn (`draws`), which the view draws when it comes into sight; after the drop, those back.
 */
export function edgesInPlay(
  edges: readonly BoardEdge[],
  drag: CardDrag,
  busy: ReadonlySet<string>,
  changed: ReadonlySet<string>,
  draws: (id: string) => boolean,
): EdgesInPlay {
  const inPlay: BoardEdge[] = [];
  const parked = new Set<string>();
  const { moving, kept, records, viewMoved, returning } = drag;
  const moves = (id: string) => moving.has(id) || changed.has(id);
  for (const e of edges) {
    if (
      e.selected ||
      moves(e.source) ||
      moves(e.target) ||
      kept.has(e.id) ||
      busy.has(e.id) ||
      !records.has(e) ||
      (viewMoved && !draws(e.id)) ||
      returning?.back.has(e.id)
    )
      inPlay.push(e);
    else parked.add(e.id);
  }
  return { edges: inPlay, parked };
}

/** How far past the view the cards given during a drag reach, as a part of its width and height. */
const NEAR_MARGIN = 0.25;

/** The part of the board cards are given from while the view shows `visible`. */
export function nearBox(visible: Box): Box {
  return grownBy(visible, NEAR_MARGIN);
}

/**
 * Whether the view, now showing `visible`, came within half the margin of the edge of `near`
 * (or past it): cards beyond it could come into sight before the next list is given, so a new
 * one is made around the view.
 */
export function nearIsStale(near: Box, visible: Box): boolean {
  return reachesOut(visible, near, (visible.w * NEAR_MARGIN) / 2, (visible.h * NEAR_MARGIN) / 2);
}

/**
 * Where in `nodes` the cards the view is given during the drag are: those touching `near`, those
 * that move and the ends of the connections in play; null when that is all of them. `boxes`
 * holds the cards' boxes as the window has them. A drag frame replaces cards in place, so the
 * places hold until the window is made anew or `near` changes.
 */
export function placesInPlay(
  nodes: readonly BoardNode[],
  boxes: ReadonlyMap<string, Box>,
  near: Box,
  moving: ReadonlySet<string>,
  ends: ReadonlySet<string>,
): number[] | null {
  const places: number[] = [];
  nodes.forEach((n, i) => {
    if (moving.has(n.id) || ends.has(n.id) || overlaps(boxes.get(n.id) ?? boxOf(n), near))
      places.push(i);
  });
  return places.length === nodes.length ? null : places;
}

/** The cards at either end of the connections. */
export function endsOf(edges: readonly BoardEdge[]): Set<string> {
  const ends = new Set<string>();
  for (const e of edges) {
    ends.add(e.source);
    ends.add(e.target);
  }
  return ends;
}

/**
 * The drag once the cards are let go at `at`: the parked connections that were drawn
 * (`draws`) come back nearest first, by the middle between their ends' boxes; the others,
 * which the view would not draw, at once. None left parked, the drag is over.
 */
export function letGo(
  drag: CardDrag,
  parked: ReadonlySet<string>,
  edges: readonly BoardEdge[],
  boxOf: (id: string) => Box | undefined,
  at: XY,
  draws: (id: string) => boolean,
): CardDrag | null {
  const far = new Map<string, number>();
  const back = new Set<string>();
  const centre = (id: string) => {
    const b = boxOf(id);
    return b ? { x: b.x + b.w / 2, y: b.y + b.h / 2 } : at;
  };
  for (const e of edges) {
    if (!parked.has(e.id)) continue;
    if (!draws(e.id)) {
      back.add(e.id);
      continue;
    }
    const a = centre(e.source);
    const b = centre(e.target);
    far.set(e.id, Math.hypot((a.x + b.x) / 2 - at.x, (a.y + b.y) / 2 - at.y));
  }
  const order = [...far.keys()].sort((a, b) => far.get(a)! - far.get(b)!);
  return order.length ? { ...drag, returning: { order, next: 0, back } } : null;
}

/** The drag once `count` more parked connections are back; none once all are. */
export function returnMore(drag: CardDrag, count: number): CardDrag | null {
  const r = drag.returning;
  if (!r) return drag;
  const next = Math.min(r.order.length, r.next + count);
  if (next === r.order.length) return null;
  const back = new Set(r.back);
  for (let i = r.next; i < next; i++) back.add(r.order[i]);
  return { ...drag, returning: { order: r.order, next, back } };
}

/**
 * The cards among `nodes` changed since the drag began other than by it (a card the app
 * updated meanwhile), added to `before`; `before` itself when there is none more. A drag frame
 * replaces the dragged cards in place, so most are the same records as at the start.
 */
export function changedCards(
  drag: CardDrag,
  nodes: readonly BoardNode[],
  before: ReadonlySet<string>,
): ReadonlySet<string> {
  let out = before;
  const { start, cards, moving } = drag;
  for (let i = 0; i < nodes.length; i++) {
    const n = nodes[i];
    if (n === start[i]) continue;
    const was = cards.get(n.id);
    if (was === n || !was || moving.has(n.id) || out.has(n.id)) continue;
    if (out === before) out = new Set(before);
    (out as Set<string>).add(n.id);
  }
  return out;
}
