// The part of the board handed to React Flow. React Flow makes passes over every node and edge
// it holds on each of its updates (visibility, lookups, drag bookkeeping), so on a big board it
// is given only what lies in a window around the view, a viewport's margin on each side, plus
// whatever is selected or being dragged. The board model keeps every record and stays the source
// of truth; the window is rebuilt when the view nears its edge.

import { Box, boxOf, overlaps } from './layout';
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
  const v = visibleBox(vp, size);
  return { box: { x: v.x - v.w, y: v.y - v.h, w: v.w * 3, h: v.h * 3 }, zoom: vp.zoom };
}

/**
 * Whether the view came within a quarter of a viewport of the window's edge (or left it), or the
 * zoom moved so far in that the window holds much more than the view needs.
 */
export function windowIsStale(win: ViewWindow, vp: Viewport, size: ViewSize): boolean {
  const v = visibleBox(vp, size);
  const mx = v.w / 4;
  const my = v.h / 4;
  const b = win.box;
  return (
    v.x - mx < b.x ||
    v.y - my < b.y ||
    v.x + v.w + mx > b.x + b.w ||
    v.y + v.h + my > b.y + b.h ||
    vp.zoom > win.zoom * 2
  );
}

/**
 * Whether a connection between two cards may cross the box: the box around both cards, widened
 * by the most its curve bows out (half the bend) and by as much again for the arrow head and the
 * stroke.
 */
function lineMayCross(a: Box, b: Box, win: Box): boolean {
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  const w = Math.max(a.x + a.w, b.x + b.w) - x;
  const h = Math.max(a.y + a.h, b.y + b.h) - y;
  return overlaps({ x, y, w, h }, win, LINE_BEND_MAX);
}

export interface WindowedBoard {
  nodes: BoardNode[];
  edges: BoardEdge[];
}

function sameItems<T>(a: T[], b: T[] | undefined): b is T[] {
  return !!b && a.length === b.length && a.every((x, i) => x === b[i]);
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
  const inside = new Set<string>();
  const boxes = new Map<string, Box>();
  for (const n of nodes) {
    const b = boxOf(n);
    boxes.set(n.id, b);
    if (n.selected || n.dragging || overlaps(b, win.box)) inside.add(n.id);
  }
  const ends = new Set<string>();
  const shownEdges = edges.filter((e) => {
    if (!e.selected && !inside.has(e.source) && !inside.has(e.target)) {
      const a = boxes.get(e.source);
      const b = boxes.get(e.target);
      if (!a || !b || !lineMayCross(a, b, win.box)) return false;
    }
    ends.add(e.source);
    ends.add(e.target);
    return true;
  });
  const shownNodes = nodes.filter((n) => inside.has(n.id) || ends.has(n.id));
  const pick = <T>(all: T[], shown: T[], before: T[] | undefined): T[] =>
    shown.length === all.length ? all : sameItems(shown, before) ? before : shown;
  return {
    nodes: pick(nodes, shownNodes, previous?.nodes),
    edges: pick(edges, shownEdges, previous?.edges),
  };
}
