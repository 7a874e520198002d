// The arrow keys move the selected cards a few points a press, as far as the view moves them
// from a focused card, so that the keys do the same when the keyboard is on the board itself
// (after a click on the empty board and Ctrl+A, say).

import { BoardNode, XY } from './types';

/** Points a press moves the cards; with Shift, four times as far. */
export const NUDGE_STEP = 5;
const SHIFTED = 4;

const DIRECTIONS: Record<string, XY> = {
  ArrowLeft: { x: -1, y: 0 },
  ArrowRight: { x: 1, y: 0 },
  ArrowUp: { x: 0, y: -1 },
  ArrowDown: { x: 0, y: 1 },
};

/** How far a press of this key moves the selection; null for a key that is no arrow. */
export function nudgeFor(key: string, shift: boolean): XY | null {
  const d = DIRECTIONS[key];
  if (!d) return null;
  const by = NUDGE_STEP * (shift ? SHIFTED : 1);
  return { x: d.x * by, y: d.y * by };
}

/** The board with its selected nodes moved by `by`; null when nothing is selected. */
export function nudged(nodes: readonly BoardNode[], by: XY): BoardNode[] | null {
  let moved = false;
  const next = nodes.map((n) => {
    if (!n.selected || n.draggable === false) return n;
    moved = true;
    return { ...n, position: { x: n.position.x + by.x, y: n.position.y + by.y } };
  });
  return moved ? next : null;
}
