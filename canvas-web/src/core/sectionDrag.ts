// A dragged section carries the cards inside it. They move as cards being dragged, so their
// connections draw themselves as moving ones while the drag lasts instead of staying in the
// shared lines of connections at rest, which would all be built and painted again every frame.

import { nodesInFrame } from './layout';
import { BoardNode, XY } from './types';

export interface SectionDrag {
  frame: string;
  start: XY;
  /** Where each carried card was when the drag began. */
  members: Map<string, XY>;
}

/** The drag of a section; selected cards inside it are left out, the view moves those itself. */
export function sectionDrag(frame: BoardNode, nodes: readonly BoardNode[]): SectionDrag {
  const members = new Map<string, XY>();
  for (const n of nodesInFrame(frame, nodes)) if (!n.selected) members.set(n.id, { ...n.position });
  return { frame: frame.id, start: { ...frame.position }, members };
}

/** The nodes with the carried cards moved as far as the section has come. */
export function carry(nodes: BoardNode[], drag: SectionDrag): BoardNode[] {
  const f = nodes.find((n) => n.id === drag.frame);
  if (!f) return nodes;
  const dx = f.position.x - drag.start.x;
  const dy = f.position.y - drag.start.y;
  return nodes.map((n) => {
    const p = drag.members.get(n.id);
    return p ? { ...n, position: { x: p.x + dx, y: p.y + dy }, dragging: true } : n;
  });
}

/** The nodes with the carried cards at rest again; the same array when none was left moving. */
export function settle(nodes: BoardNode[], drag: SectionDrag): BoardNode[] {
  if (!nodes.some((n) => n.dragging && drag.members.has(n.id))) return nodes;
  return nodes.map((n) => (n.dragging && drag.members.has(n.id) ? { ...n, dragging: false } : n));
}
