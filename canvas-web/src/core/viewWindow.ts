// The part of the board handed to React Flow. React Flow makes passes over every node and edge
// it holds on each of its updates (visibility, lookups, drag bookkeeping), so on a big board it
// is given only what lies in a window around the view, a viewport's margin on each side, plus
// whatever is selected or being dragged. The board model keeps every record and stays the source
// of truth; the window is rebuilt when the view nears its edge. Between rebuilds a change that
// moves a few records (a drag frame) is taken in from what moved, so that it costs the same on a
// board of any size.

import { replacedPlaces } from './changes';
import { Box, boxOf, grownBy, overlaps, reachesOut } from './layout';
import { BoardEdge, BoardNode, LINE_BEND_MAX, Viewport } from './types';

export interface ViewSize {
  width: number;
  height: number;
}

export interface ViewWindow {
  box: Box;
  /** The zoom the window was made for: zooming in far makes it needlessly big. */
  zoom: number;
}

/** The part of the board the view shows, in board coordinates. */
export function visibleBox(vp: Viewport, size: ViewSize): Box {
  return {
    x: -vp.x / vp.zoom,
    y: -vp.y / vp.zoom,
    w: size.width / vp.zoom,
    h: size.height / vp.zoom,
  };
}

/** The view with one viewport of margin on each side. */
export function windowAround(vp: Viewport, size: ViewSize): ViewWindow {
  return { box: grownBy(visibleBox(vp, size), 1), zoom: vp.zoom };
}

/**
 * Whether the view came within a quarter of a viewport of the window's edge (or left it), or the
 * zoom moved so far in that the window holds much more than the view needs.
 */
export function windowIsStale(win: ViewWindow, vp: Viewport, size: ViewSize): boolean {
  const v = visibleBox(vp, size);
  return reachesOut(v, win.box, v.w / 4, v.h / 4) || vp.zoom > win.zoom * 2;
}

/**
 * Whether a connection between two cards may cross the box. The curve runs between the cards'
 * borders on the line from centre to centre and bows out from it by at most half the bend, so
 * it may cross only where that line comes within the bend of the box (which leaves room for the
 * arrow head and the stroke too). The box around both cards alone would take in every long line
 * whose ends lie on either side of the window, and with each such line both its far cards.
 */
function lineMayCross(a: Box, b: Box, win: Box): boolean {
  if (overlaps(a, win, LINE_BEND_MAX) || overlaps(b, win, LINE_BEND_MAX)) return true;
  return segmentMeetsBox(
    a.x + a.w / 2,
    a.y + a.h / 2,
    b.x + b.w / 2,
    b.y + b.h / 2,
    win,
    LINE_BEND_MAX,
  );
}

/** Whether the segment from (ax, ay) to (bx, by) meets the box grown by the margin on each side. */
function segmentMeetsBox(
  ax: number,
  ay: number,
  bx: number,
  by: number,
  box: Box,
  margin: number,
): boolean {
  // The part of the segment inside each pair of the box's sides, narrowed side by side.
  let from = 0;
  let to = 1;
  const clip = (d: number, low: number, high: number, start: number) => {
    if (d === 0) return start >= low && start <= high;
    let t0 = (low - start) / d;
    let t1 = (high - start) / d;
    if (t0 > t1) [t0, t1] = [t1, t0];
    from = Math.max(from, t0);
    to = Math.min(to, t1);
    return from <= to;
  };
  return (
    clip(bx - ax, box.x - margin, box.x + box.w + margin, ax) &&
    clip(by - ay, box.y - margin, box.y + box.h + margin, ay)
  );
}

export interface WindowedBoard {
  nodes: BoardNode[];
  edges: BoardEdge[];
}

function sameItems<T>(a: T[], b: T[] | undefined): b is T[] {
  return !!b && a.length === b.length && a.every((x, i) => x === b[i]);
}

/** A window worked out from one board, with what the next change needs to start from it. */
export interface WindowState {
  nodes: BoardNode[];
  edges: BoardEdge[];
  win: ViewWindow;
  shown: WindowedBoard;
  boxes: Map<string, Box>;
  /** The nodes in the window by themselves (touching it, selected or being dragged). */
  inside: Set<string>;
  /** Each shown node's place in `shown.nodes`. */
  shownAt: Map<string, number>;
  /** The edges at each node, by their place in `edges`, and whether each is shown. */
  edgesAt: Map<string, number[]>;
  edgeShown: boolean[];
}

const isInside = (n: BoardNode, b: Box, win: ViewWindow) =>
  !!n.selected || !!n.dragging || overlaps(b, win.box);

function edgeIsShown(
  e: BoardEdge,
  inside: Set<string>,
  box: (id: string) => Box | undefined,
  win: ViewWindow,
): boolean {
  if (e.selected || inside.has(e.source) || inside.has(e.target)) return true;
  const a = box(e.source);
  const b = box(e.target);
  return !!a && !!b && lineMayCross(a, b, win.box);
}

function build(
  nodes: BoardNode[],
  edges: BoardEdge[],
  win: ViewWindow,
  previous?: WindowedBoard,
): WindowState {
  const inside = new Set<string>();
  const boxes = new Map<string, Box>();
  for (const n of nodes) {
    const b = boxOf(n);
    boxes.set(n.id, b);
    if (isInside(n, b, win)) inside.add(n.id);
  }
  const box = (id: string) => boxes.get(id);
  const ends = new Set<string>();
  const edgesAt = new Map<string, number[]>();
  const note = (id: string, k: number) => {
    const list = edgesAt.get(id);
    if (list) list.push(k);
    else edgesAt.set(id, [k]);
  };
  const edgeShown = edges.map((e, k) => {
    note(e.source, k);
    if (e.target !== e.source) note(e.target, k);
    if (!edgeIsShown(e, inside, box, win)) return false;
    ends.add(e.source);
    ends.add(e.target);
    return true;
  });
  const shownNodes = nodes.filter((n) => inside.has(n.id) || ends.has(n.id));
  const shownEdges = edges.filter((_, k) => edgeShown[k]);
  const pick = <T>(all: T[], shown: T[], before: T[] | undefined): T[] =>
    shown.length === all.length ? all : sameItems(shown, before) ? before : shown;
  const shown = {
    nodes: pick(nodes, shownNodes, previous?.nodes),
    edges: pick(edges, shownEdges, previous?.edges),
  };
  const shownAt = new Map<string, number>();
  shown.nodes.forEach((n, i) => shownAt.set(n.id, i));
  return { nodes, edges, win, shown, boxes, inside, shownAt, edgesAt, edgeShown };
}

/**
 * The places where `nodes` holds other records than `prev` (of the same length); null when a
 * node of another id took a place. A drag frame's list tells where it replaced records, and
 * the board is not walked.
 */
function replacedNodes(prev: BoardNode[], nodes: BoardNode[]): readonly number[] | null {
  const known = replacedPlaces(nodes, prev);
  if (known) return known.every((i) => nodes[i].id === prev[i].id) ? known : null;
  const changed: number[] = [];
  for (let i = 0; i < nodes.length; i++) {
    if (nodes[i] === prev[i]) continue;
    if (nodes[i].id !== prev[i].id) return null;
    changed.push(i);
  }
  return changed;
}

/**
 * The window after a change that kept the edges and the window and replaced a few nodes in
 * place, worked out from what was replaced; null when what is shown would change (a node
 * entering or leaving the window, a line starting or stopping to cross it), which takes a
 * rebuild.
 */
function moved(prev: WindowState, nodes: BoardNode[]): WindowState | null {
  const changed = replacedNodes(prev.nodes, nodes);
  if (!changed) return null;
  // Past a point a rebuild is the cheaper way.
  if (changed.length > 64 && changed.length * 4 > nodes.length) return null;
  const { win, boxes, inside } = prev;
  const boxesNow = new Map<string, Box>();
  for (const i of changed) {
    const n = nodes[i];
    const b = boxOf(n);
    if (isInside(n, b, win) !== inside.has(n.id)) return null;
    boxesNow.set(n.id, b);
  }
  const boxAt = (id: string) => boxesNow.get(id) ?? boxes.get(id);
  for (const i of changed)
    for (const k of prev.edgesAt.get(nodes[i].id) ?? [])
      if (edgeIsShown(prev.edges[k], inside, boxAt, win) !== prev.edgeShown[k]) return null;
  for (const [id, b] of boxesNow) boxes.set(id, b);
  let shownNodes = prev.shown.nodes;
  if (shownNodes === prev.nodes) shownNodes = nodes;
  else
    for (const i of changed) {
      const place = prev.shownAt.get(nodes[i].id);
      if (place === undefined) continue;
      if (shownNodes === prev.shown.nodes) shownNodes = shownNodes.slice();
      shownNodes[place] = nodes[i];
    }
  const shown = shownNodes === prev.shown.nodes ? prev.shown : { ...prev.shown, nodes: shownNodes };
  return { ...prev, nodes, shown };
}

/**
 * The window of the board after a change: from the last one when only a few nodes were
 * replaced in place, rebuilt otherwise. What the last window was built from is taken over (it
 * must not be used again).
 */
export function nextWindow(
  prev: WindowState | undefined,
  nodes: BoardNode[],
  edges: BoardEdge[],
  win: ViewWindow,
): WindowState {
  if (prev && prev.nodes === nodes && prev.edges === edges && prev.win === win) return prev;
  if (prev && prev.edges === edges && prev.win === win && prev.nodes.length === nodes.length) {
    const next = moved(prev, nodes);
    if (next) return next;
  }
  return build(nodes, edges, win, prev?.shown);
}

/**
 * The nodes touching the window, selected or being dragged, and every edge with an end among
 * them, itself selected, or running through the window between two cards far off; both ends of
 * such an edge are included, so a line to a card far off is still drawn. Order is kept, so what
 * is drawn on top stays on top. An unchanged list comes back as the `previous` array: a new one
 * makes React Flow take in every edge again, which a drag frame, moving one card, should not cost.
 */
export function windowed(
  nodes: BoardNode[],
  edges: BoardEdge[],
  win: ViewWindow,
  previous?: WindowedBoard,
): WindowedBoard {
  return build(nodes, edges, win, previous).shown;
}
