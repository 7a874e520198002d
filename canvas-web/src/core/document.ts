// Reading and writing the board document the app stores verbatim on each board.
//
// The document is ours, but other parts of the app read it (card lists, collage,
// naming, archive), and a later page may add keys: reading refuses what would be
// unsafe to edit and keeps everything it does not understand, so writing it back
// loses nothing.

import { BoardEdge, BoardNode, JsonObject, NODE_TYPES, Viewport, finite, isObject } from './types';

export const DOCUMENT_VERSION = 'reactflow-1';

/** A board as the page edits it, split into what it draws and what it only carries. */
export interface BoardContent {
  nodes: BoardNode[];
  edges: BoardEdge[];
  /** Nodes of types this page does not draw, kept as they came. */
  foreignNodes: JsonObject[];
  /** Edges that touch a node this page does not draw (or no node at all). */
  foreignEdges: BoardEdge[];
  viewport?: Viewport;
  /** Top-level keys other than version, nodes, edges and viewport. */
  extra: JsonObject;
}

export type ReadResult = { ok: true; content: BoardContent } | { ok: false; error: string };

const NODE_TRANSIENT = new Set([
  'selected',
  'dragging',
  'measured',
  'resizing',
  'positionAbsolute',
  'internals',
  'handles',
]);
const EDGE_TRANSIENT = new Set(['selected']);
const DRAWN = new Set<string>(NODE_TYPES);

export function emptyContent(): BoardContent {
  return { nodes: [], edges: [], foreignNodes: [], foreignEdges: [], extra: {} };
}

function fail(error: string): ReadResult {
  return { ok: false, error };
}

/** Parses and checks a stored document; refuses anything the page could not edit safely. */
/**
 * The deepest nesting of arrays and objects a board document may have. The writer recurses
 * once per level, so a document nested deeper than it can write is refused when read.
 */
export const MAX_DOCUMENT_DEPTH = 512;

/** The nesting depth of a JSON text (strings skipped), stopping early past the limit. */
export function nestingDepth(text: string, stopAbove = MAX_DOCUMENT_DEPTH): number {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 0x5c) i++;
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) inString = true;
    else if (c === 0x7b || c === 0x5b) {
      if (++depth > deepest) {
        deepest = depth;
        if (deepest > stopAbove) return deepest;
      }
    } else if (c === 0x7d || c === 0x5d) depth--;
  }
  return deepest;
}

export function readBoardDocument(text: string): ReadResult {
  if (nestingDepth(text) > MAX_DOCUMENT_DEPTH)
    return fail('The board document is nested too deeply.');
  let root: unknown;
  try {
    root = JSON.parse(text);
  } catch {
    return fail('The board document is not valid JSON.');
  }
  return readBoardObject(root);
}

export function readBoardObject(root: unknown): ReadResult {
  if (!isObject(root)) return fail('The board document is not an object.');
  if (root.version !== DOCUMENT_VERSION) return fail('The board document has an unknown version.');
  if (!Array.isArray(root.nodes) || !Array.isArray(root.edges))
    return fail('The board document has no node or edge list.');

  const content = emptyContent();
  const ids = new Set<string>();
  const drawnIds = new Set<string>();
  for (const raw of root.nodes) {
    if (!isObject(raw) || typeof raw.id !== 'string' || raw.id === '')
      return fail('A node of the board has no id.');
    if (ids.has(raw.id)) return fail('Two nodes of the board share an id.');
    ids.add(raw.id);
    if (typeof raw.type !== 'string' || !DRAWN.has(raw.type)) {
      content.foreignNodes.push({ ...raw });
      continue;
    }
    const pos = raw.position;
    if (!isObject(pos) || finite(pos.x) === undefined || finite(pos.y) === undefined)
      return fail('A node of the board has no position.');
    if (!isObject(raw.data)) return fail('A node of the board has no data.');
    const node = stripKeys(raw, NODE_TRANSIENT) as BoardNode;
    node.position = { x: pos.x as number, y: pos.y as number };
    node.data = { ...raw.data };
    content.nodes.push(node);
    drawnIds.add(raw.id);
  }

  const edgeIds = new Set<string>();
  let generated = 0;
  for (const raw of root.edges) {
    if (!isObject(raw) || typeof raw.source !== 'string' || typeof raw.target !== 'string')
      return fail('A connection of the board has no ends.');
    if (raw.data !== undefined && !isObject(raw.data))
      return fail('A connection of the board has unreadable data.');
    const edge = stripKeys(raw, EDGE_TRANSIENT) as BoardEdge;
    if (typeof edge.id !== 'string' || edge.id === '' || edgeIds.has(edge.id)) {
      // An id is only the page's handle on the connection; give it a fresh one.
      do edge.id = `e-${raw.source}-${raw.target}-${generated++}`;
      while (edgeIds.has(edge.id));
    }
    edgeIds.add(edge.id);
    if (raw.data !== undefined) edge.data = { ...(raw.data as JsonObject) };
    if (drawnIds.has(edge.source) && drawnIds.has(edge.target)) content.edges.push(edge);
    else content.foreignEdges.push(edge);
  }

  const vp = root.viewport;
  if (isObject(vp)) {
    const x = finite(vp.x);
    const y = finite(vp.y);
    const zoom = finite(vp.zoom);
    if (x !== undefined && y !== undefined && zoom !== undefined && zoom > 0)
      content.viewport = { x, y, zoom };
  }
  for (const [k, v] of Object.entries(root)) {
    if (k !== 'version' && k !== 'nodes' && k !== 'edges' && k !== 'viewport') content.extra[k] = v;
  }
  return { ok: true, content };
}

function stripKeys(obj: JsonObject, keys: Set<string>): JsonObject {
  const out: JsonObject = {};
  for (const [k, v] of Object.entries(obj)) if (!keys.has(k) && v !== undefined) out[k] = v;
  return out;
}

/** The document as a JSON object; transient view state is left out. */
export function boardDocumentObject(content: BoardContent): JsonObject {
  const nodeIds = new Set<string>();
  const nodes: JsonObject[] = [];
  for (const n of content.nodes) {
    nodes.push(stripKeys(n, NODE_TRANSIENT));
    nodeIds.add(n.id);
  }
  for (const n of content.foreignNodes) {
    nodes.push(n);
    nodeIds.add(n.id as string);
  }
  const edges: JsonObject[] = content.edges.map((e) => stripKeys(e, EDGE_TRANSIENT));
  // A carried connection whose end was deleted here would dangle: drop it.
  for (const e of content.foreignEdges)
    if (nodeIds.has(e.source) && nodeIds.has(e.target)) edges.push(e);
  const doc: JsonObject = { ...content.extra, version: DOCUMENT_VERSION, nodes, edges };
  if (content.viewport) doc.viewport = { ...content.viewport };
  return doc;
}

const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

/** The text with every unpaired surrogate replaced by U+FFFD, which every reader can take. */
export function wellFormed(text: string): string {
  return text.replace(LONE_SURROGATE, '\ufffd');
}

function wellFormedValue(_key: string, value: unknown): unknown {
  if (typeof value === 'string') return wellFormed(value);
  if (isObject(value)) {
    const keys = Object.keys(value);
    if (keys.some((k) => wellFormed(k) !== k)) {
      const out: JsonObject = {};
      for (const k of keys) out[wellFormed(k)] = value[k];
      return out;
    }
  }
  return value;
}

/** How the engine writes half of a surrogate pair; a whole pair it writes as itself. */
const HALF_PAIR_ESCAPE = /\\ud[89a-f]/;

export function writeBoardDocument(content: BoardContent): string {
  // Text pasted from elsewhere can hold half of a surrogate pair; the app could not store
  // such a document, so the half becomes a replacement character. Looking at every value on
  // the way costs more than writing the document: it is done only when the plain writing
  // shows such a half (or text that reads like one).
  const doc = boardDocumentObject(content);
  const text = JSON.stringify(doc);
  return text.includes('\\ud') && HALF_PAIR_ESCAPE.test(text)
    ? JSON.stringify(doc, wellFormedValue)
    : text;
}

/** Cards on the board: music cards that stand for an item, and notes. */
export function countItems(nodes: readonly BoardNode[]): number {
  let n = 0;
  for (const node of nodes) {
    if (node.type === 'note') n++;
    else if (node.type === 'music' && node.data.isPlaceholder !== true) n++;
  }
  return n;
}
