// Cards, notes and sections taken off a board and put back, on the same board or on another:
// what Copy, Cut, Paste and Duplicate move through the clipboard.

import { DOCUMENT_VERSION, MAX_DOCUMENT_DEPTH, nestingDepth, readBoardObject } from './document';
import { newId } from './ids';
import { nodesInFrame } from './layout';
import { BoardEdge, BoardNode, JsonObject, isObject, str } from './types';

/** The clipboard type the page keeps its own copies under, beside a plain text of them. */
export const CLIP_TYPE = 'application/x-lirn-board';

/** How far each further copy lands from the one before it, down and to the right. */
export const CLIP_STEP = 32;

export interface BoardClip {
  nodes: BoardNode[];
  edges: BoardEdge[];
}

// A record as it is kept: the view's passing state (selected, being dragged, measured) stays
// behind, and nothing of the copy is shared with the board it came from.
function kept<T extends object>(record: T): T {
  const { selected: _s, dragging: _d, measured: _m, resizing: _r, ...rest } = record as JsonObject;
  return JSON.parse(JSON.stringify(rest)) as T;
}

/**
 * What copying the selection takes: the selected cards, notes and sections, the cards inside a
 * selected section, and the connections between any two of them. Null when nothing is selected.
 */
export function clipOf(nodes: readonly BoardNode[], edges: readonly BoardEdge[]): BoardClip | null {
  const taken = new Set(nodes.filter((n) => n.selected).map((n) => n.id));
  for (const frame of nodes)
    if (frame.selected && frame.type === 'frame')
      for (const inside of nodesInFrame(frame, nodes)) taken.add(inside.id);
  if (taken.size === 0) return null;
  return {
    nodes: nodes.filter((n) => taken.has(n.id)).map(kept),
    edges: edges.filter((e) => taken.has(e.source) && taken.has(e.target)).map(kept),
  };
}

/** The clip as text for other programs: a line for each card, note and section. */
export function clipText(clip: BoardClip): string {
  return clip.nodes
    .map((n) => {
      if (n.type === 'note') return str(n.data.text);
      if (n.type === 'frame') return str(n.data.title);
      const title = str(n.data.title);
      const by = str(n.data.subtitle);
      return by ? `${title} — ${by}` : title;
    })
    .filter((line) => line.trim() !== '')
    .join('\n');
}

export function writeClip(clip: BoardClip): string {
  return JSON.stringify({ version: 1, nodes: clip.nodes, edges: clip.edges });
}

/**
 * A clip read back from the clipboard's text; null when the text is not one, or holds nothing
 * a board could take. It is read as a board's own document is, so that the board takes from
 * the clipboard nothing it could not take from its document (records that cannot be drawn,
 * nesting its writer cannot write); connections whose ends were left out are left out too.
 */
export function readClip(text: string): BoardClip | null {
  if (nestingDepth(text) > MAX_DOCUMENT_DEPTH) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(parsed) || !Array.isArray(parsed.nodes)) return null;
  const edges = Array.isArray(parsed.edges) ? parsed.edges : [];
  const read = readBoardObject({ version: DOCUMENT_VERSION, nodes: parsed.nodes, edges });
  if (!read.ok) return null;
  const { nodes } = read.content;
  const ids = new Set(nodes.map((n) => n.id));
  const inside = read.content.edges.filter((e) => ids.has(e.source) && ids.has(e.target));
  return nodes.length ? { nodes: nodes.map(kept), edges: inside.map(kept) } : null;
}

function idPrefix(type: string): string {
  return type === 'music' ? 'card' : type;
}

/**
 * The clip made new for a board: fresh ids for every record (its connections following), placed
 * where it was taken from, or a step further down and right for each copy already lying there,
 * so a copy never hides under the one before it. `apart` puts it at least one step away
 * (Duplicate, whose originals are always there).
 */
export function placedClip(clip: BoardClip, board: readonly BoardNode[], apart = false): BoardClip {
  const spots = new Set(board.map((n) => `${n.position.x},${n.position.y}`));
  const lies = (k: number) =>
    clip.nodes.some((n) =>
      spots.has(`${n.position.x + k * CLIP_STEP},${n.position.y + k * CLIP_STEP}`),
    );
  let k = apart ? 1 : 0;
  while (lies(k) && k < 1000) k++;
  const ids = new Map<string, string>();
  const nodes = clip.nodes.map((n) => {
    const id = newId(idPrefix(n.type));
    ids.set(n.id, id);
    return {
      ...kept(n),
      id,
      position: { x: n.position.x + k * CLIP_STEP, y: n.position.y + k * CLIP_STEP },
    };
  });
  const edges = clip.edges.map((e) => ({
    ...kept(e),
    id: newId('edge'),
    source: ids.get(e.source) ?? e.source,
    target: ids.get(e.target) ?? e.target,
  }));
  return { nodes, edges };
}
