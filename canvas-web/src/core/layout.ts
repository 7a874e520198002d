// Turning item lists from the app (seed layouts, research results, generated
// cards) into nodes and edges, and finding room for them on the board.

import { newId } from './ids';
import { nodeSize } from './records';
import {
  BoardEdge,
  BoardNode,
  CARD_KINDS,
  EdgeData,
  FRAME_MIN,
  JsonObject,
  MUSIC_SIZE,
  NOTE_SIZE,
  XY,
  finite,
  isObject,
  str,
} from './types';

const GAP_X = 28;
const GAP_Y = 22;
const FRAME_PAD = 28;
const FRAME_HEAD = 52;

function fold(s: string): string {
  return s
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^\p{L}\p{N}\s]/gu, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

/** Card data from an item of the app; unknown kinds are shown as songs. */
export function musicData(item: JsonObject): JsonObject {
  const kind = str(item.kind, 'song');
  const data: JsonObject = {
    kind: CARD_KINDS.includes(kind) ? kind : 'song',
    title: str(item.title),
    subtitle: str(item.subtitle),
    musicKitId: str(item.musicKitId),
  };
  if (typeof item.artworkUrl === 'string') data.artworkUrl = item.artworkUrl;
  if (typeof item.albumTitle === 'string' && item.albumTitle) data.albumTitle = item.albumTitle;
  if (Number.isInteger(item.releaseYear)) data.releaseYear = item.releaseYear;
  const dur = finite(item.durationSeconds);
  if (dur !== undefined) data.durationSeconds = dur;
  if (typeof item.notes === 'string' && item.notes) data.notes = item.notes;
  if (item.inLibrary === true) data.inLibrary = true;
  return data;
}

/** A node for an item; an item of kind "note" (research could not match it) becomes a note. */
export function nodeForItem(item: JsonObject, position: XY): BoardNode {
  if (item.kind === 'note') {
    const lines = [str(item.title), str(item.subtitle), str(item.notes)].filter(
      (l) => l.trim() !== '',
    );
    return {
      id: newId('note'),
      type: 'note',
      position,
      width: NOTE_SIZE.width,
      height: NOTE_SIZE.height,
      data: { text: lines.join('\n') },
    };
  }
  return {
    id: newId('card'),
    type: 'music',
    position,
    width: MUSIC_SIZE.width,
    height: MUSIC_SIZE.height,
    data: musicData(item),
  };
}

export function frameNode(title: string, subtitle: string, box: Box): BoardNode {
  const data: JsonObject = { title };
  if (subtitle) data.subtitle = subtitle;
  return {
    id: newId('frame'),
    type: 'frame',
    position: { x: box.x, y: box.y },
    width: Math.max(FRAME_MIN.width, box.w),
    height: Math.max(FRAME_MIN.height, box.h),
    zIndex: -1,
    data,
  };
}

/** An existing card that stands for the same item, so results connect to it instead of doubling it. */
export function findExisting(nodes: readonly BoardNode[], item: JsonObject): BoardNode | undefined {
  const id = str(item.musicKitId);
  const kind = str(item.kind, 'song');
  if (id) {
    const hit = nodes.find((n) => n.type === 'music' && n.data.musicKitId === id);
    if (hit) return hit;
  }
  const title = fold(str(item.title));
  if (!title) return undefined;
  const sub = fold(str(item.subtitle));
  return nodes.find(
    (n) =>
      n.type === 'music' &&
      str(n.data.kind, 'song') === kind &&
      fold(str(n.data.title)) === title &&
      (kind === 'artist' || fold(str(n.data.subtitle)) === sub),
  );
}

/**
 * A card by this artist when the board has no card of the artist itself: an artist who is
 * already on the board as one of their albums or songs is that card.
 */
export function findByArtist(nodes: readonly BoardNode[], artist: string): BoardNode | undefined {
  const name = fold(artist);
  if (!name) return undefined;
  return nodes.find(
    (n) => n.type === 'music' && n.data.kind !== 'artist' && fold(str(n.data.subtitle)) === name,
  );
}

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export function boundsOf(nodes: readonly BoardNode[]): Box | null {
  if (nodes.length === 0) return null;
  let x0 = Infinity,
    y0 = Infinity,
    x1 = -Infinity,
    y1 = -Infinity;
  for (const n of nodes) {
    const { w, h } = nodeSize(n);
    x0 = Math.min(x0, n.position.x);
    y0 = Math.min(y0, n.position.y);
    x1 = Math.max(x1, n.position.x + w);
    y1 = Math.max(y1, n.position.y + h);
  }
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

/** The box grown on each side by parts of its own width and height. */
export function grownBy(b: Box, partX: number, partY = partX): Box {
  const mx = b.w * partX;
  const my = b.h * partY;
  return { x: b.x - mx, y: b.y - my, w: b.w + 2 * mx, h: b.h + 2 * my };
}

/** Whether `inner`, with the margins on each side, reaches past an edge of `outer`. */
export function reachesOut(inner: Box, outer: Box, mx: number, my: number): boolean {
  return (
    inner.x - mx < outer.x ||
    inner.y - my < outer.y ||
    inner.x + inner.w + mx > outer.x + outer.w ||
    inner.y + inner.h + my > outer.y + outer.h
  );
}

/** Whether two boxes overlap, or come closer than the margin. */
export function overlaps(a: Box, b: Box, margin = 0): boolean {
  return (
    a.x < b.x + b.w + margin &&
    b.x < a.x + a.w + margin &&
    a.y < b.y + b.h + margin &&
    b.y < a.y + a.h + margin
  );
}

/**
 * The free spot nearest to the wanted one, searched on rings around it, one step apart (by
 * default the size itself and a gap; a block of cards steps by one card). With `within` (the
 * part of the board in view), the nearest free spot inside it is taken, and one outside only
 * when there is none.
 */
export function findFreeSpot(
  occupied: Box[],
  want: XY,
  size = MUSIC_SIZE,
  step = { x: size.width + GAP_X, y: size.height + GAP_Y },
  within?: Box,
): XY {
  const fits = (p: XY) =>
    !occupied.some((b) => overlaps({ x: p.x, y: p.y, w: size.width, h: size.height }, b, 12));
  const inside = (p: XY) =>
    !within ||
    (p.x >= within.x &&
      p.y >= within.y &&
      p.x + size.width <= within.x + within.w &&
      p.y + size.height <= within.y + within.h);
  if (inside(want) && fits(want)) return want;
  let outside: XY | null = within && fits(want) ? want : null;
  const stepX = step.x;
  const stepY = step.y;
  // Past this ring no spot lies inside `within`: the first free one found so far is taken.
  const lastInside = within
    ? Math.ceil(
        Math.max(Math.abs(within.x - want.x), Math.abs(within.x + within.w - want.x)) / stepX,
      ) +
      Math.ceil(
        Math.max(Math.abs(within.y - want.y), Math.abs(within.y + within.h - want.y)) / stepY,
      )
    : Infinity;
  for (let ring = 1; ring < 40; ring++) {
    if (ring > lastInside && outside) return outside;
    for (let i = -ring; i <= ring; i++) {
      for (const [dx, dy] of [
        [i, -ring],
        [ring, i],
        [-i, ring],
        [-ring, -i],
      ]) {
        const p = { x: want.x + dx * stepX, y: want.y + dy * stepY };
        const free = inside(p) || !outside ? fits(p) : false;
        if (!free) continue;
        if (inside(p)) return p;
        outside = p;
      }
    }
  }
  return outside ?? want;
}

export function boxOf(n: BoardNode): Box {
  const { w, h } = nodeSize(n);
  return { x: n.position.x, y: n.position.y, w, h };
}

export function boxesOf(nodes: readonly BoardNode[]): Box[] {
  return nodes.filter((n) => n.type !== 'frame').map(boxOf);
}

/**
 * Where research puts no new card: on any card, and anywhere on a section. A result is no
 * member of a zone it would land in by chance, and one put across a section's edge would
 * belong to neither side.
 */
export function resultBoxesOf(nodes: readonly BoardNode[]): Box[] {
  return nodes.map(boxOf);
}

/**
 * Spots for many cards placed together (a drop), in reading order: one column for a few, a grid
 * for more, about as wide on screen as it is tall. The block goes where it was wanted when that
 * is free, else to the nearest place where it covers nothing; a card whose cell is taken anyway
 * moves to the nearest free spot.
 */
export function gridSpots(
  occupied: Box[],
  want: XY,
  count: number,
  size = MUSIC_SIZE,
  within?: Box,
): XY[] {
  const stepX = size.width + GAP_X;
  const stepY = size.height + GAP_Y;
  // Columns for a block that is about half again as wide as tall, as the view is.
  const cols = Math.max(1, Math.round(Math.sqrt((count * 1.6 * stepY) / stepX)));
  const rows = Math.ceil(count / cols);
  const block = { width: cols * stepX - GAP_X, height: rows * stepY - GAP_Y };
  const origin =
    count > 1 ? findFreeSpot(occupied, want, block, { x: stepX, y: stepY }, within) : want;
  const out: XY[] = [];
  for (let i = 0; i < count; i++) {
    const cell = { x: origin.x + (i % cols) * stepX, y: origin.y + Math.floor(i / cols) * stepY };
    const p = findFreeSpot(occupied, cell, size, undefined, within);
    occupied.push({ x: p.x, y: p.y, w: size.width, h: size.height });
    out.push(p);
  }
  return out;
}

/** Places new cards around an anchor card, nearest free spots first. */
export function placeAround(anchor: BoardNode, count: number, occupied: Box[], within?: Box): XY[] {
  const { w, h } = nodeSize(anchor);
  const cx = anchor.position.x + w / 2;
  const cy = anchor.position.y + h / 2;
  const out: XY[] = [];
  const radius = Math.max(300, 60 * count);
  for (let i = 0; i < count; i++) {
    const a = -Math.PI / 2 + (2 * Math.PI * i) / Math.max(count, 1);
    const want = {
      x: Math.round(cx + Math.cos(a) * radius - MUSIC_SIZE.width / 2),
      y: Math.round(cy + Math.sin(a) * radius * 0.6 - MUSIC_SIZE.height / 2),
    };
    const p = findFreeSpot(occupied, want, MUSIC_SIZE, undefined, within);
    occupied.push({ x: p.x, y: p.y, w: MUSIC_SIZE.width, h: MUSIC_SIZE.height });
    out.push(p);
  }
  return out;
}

export interface GroupedItems {
  zones: { title: string; subtitle: string }[];
  items: JsonObject[];
  edges: JsonObject[];
}

export interface LaidOut {
  nodes: BoardNode[];
  edges: BoardEdge[];
  /** The node standing for each item, in item order (new or reused). */
  itemNodes: (BoardNode | undefined)[];
}

/**
 * Lays out zones as frames with their items in a grid, in the order the items
 * hint with their x and y (each between -1 and 1), next to what is on the board.
 */
export function layoutGroups(
  input: GroupedItems,
  existing: readonly BoardNode[],
  researchAction?: string,
): LaidOut {
  const zoneOrder: string[] = [];
  const zoneInfo = new Map<string, string>();
  for (const z of input.zones) {
    const t = str(z.title);
    if (!t || zoneInfo.has(t)) continue;
    zoneOrder.push(t);
    zoneInfo.set(t, str(z.subtitle));
  }
  const groups = new Map<string, { item: JsonObject; index: number }[]>();
  const loose: { item: JsonObject; index: number }[] = [];
  const itemNodes: (BoardNode | undefined)[] = new Array(input.items.length).fill(undefined);
  input.items.forEach((item, index) => {
    if (!isObject(item)) return;
    const reuse = findExisting(existing, item);
    if (reuse) {
      itemNodes[index] = reuse;
      return;
    }
    const zt = str(item.zoneTitle);
    if (zt) {
      if (!zoneInfo.has(zt)) {
        zoneOrder.push(zt);
        zoneInfo.set(zt, '');
      }
      let g = groups.get(zt);
      if (!g) groups.set(zt, (g = []));
      g.push({ item, index });
    } else loose.push({ item, index });
  });

  const byHint = (a: { item: JsonObject }, b: { item: JsonObject }) => {
    const ay = Math.round((finite(a.item.y) ?? 0) * 4);
    const by = Math.round((finite(b.item.y) ?? 0) * 4);
    return ay - by || (finite(a.item.x) ?? 0) - (finite(b.item.x) ?? 0);
  };

  const nodes: BoardNode[] = [];
  const frames: BoardNode[] = [];
  const bounds = boundsOf(existing);
  const originX = bounds ? bounds.x + bounds.w + 160 : 0;
  const originY = bounds ? bounds.y : 0;
  const maxRowWidth = 2600;
  let cursorX = 0;
  let cursorY = 0;
  let rowHeight = 0;

  const placeGrid = (
    entries: { item: JsonObject; index: number }[],
    x: number,
    y: number,
    cols: number,
  ) => {
    entries.sort(byHint);
    entries.forEach((e, i) => {
      const col = i % cols;
      const row = Math.floor(i / cols);
      const node = nodeForItem(e.item, {
        x: originX + x + col * (MUSIC_SIZE.width + GAP_X),
        y: originY + y + row * (MUSIC_SIZE.height + GAP_Y),
      });
      itemNodes[e.index] = node;
      nodes.push(node);
    });
  };

  for (const title of zoneOrder) {
    const entries = groups.get(title) ?? [];
    // A zone whose items are all on the board already would stand empty: the cards that are
    // there are shown instead.
    if (entries.length === 0) continue;
    const cols = Math.max(1, Math.min(4, Math.ceil(Math.sqrt(entries.length))));
    const rows = Math.max(1, Math.ceil(entries.length / cols));
    const w = Math.max(
      FRAME_MIN.width,
      FRAME_PAD * 2 + cols * MUSIC_SIZE.width + (cols - 1) * GAP_X,
    );
    const h = Math.max(
      FRAME_MIN.height,
      FRAME_HEAD + FRAME_PAD + rows * MUSIC_SIZE.height + (rows - 1) * GAP_Y,
    );
    if (cursorX > 0 && cursorX + w > maxRowWidth) {
      cursorX = 0;
      cursorY += rowHeight + 80;
      rowHeight = 0;
    }
    frames.push(
      frameNode(title, zoneInfo.get(title) ?? '', {
        x: originX + cursorX,
        y: originY + cursorY,
        w,
        h,
      }),
    );
    placeGrid(entries, cursorX + FRAME_PAD, cursorY + FRAME_HEAD, cols);
    cursorX += w + 80;
    rowHeight = Math.max(rowHeight, h);
  }
  if (loose.length > 0) {
    const y = zoneOrder.length > 0 ? cursorY + rowHeight + 100 : 0;
    const cols = Math.max(1, Math.min(6, Math.ceil(Math.sqrt(loose.length * 1.6))));
    placeGrid(loose, 0, y, cols);
  }

  const edges: BoardEdge[] = [];
  for (const raw of input.edges) {
    if (!isObject(raw)) continue;
    const from = itemNodes[finite(raw.fromIndex) ?? -1];
    const to = itemNodes[finite(raw.toIndex) ?? -1];
    if (!from || !to || from.id === to.id) continue;
    edges.push(connection(from.id, to.id, edgeDataFrom(raw, researchAction)));
  }
  return { nodes: [...frames, ...nodes], edges, itemNodes };
}

/** Edge data from a connection object of the app. */
export function edgeDataFrom(raw: JsonObject, researchAction?: string): EdgeData {
  const data: EdgeData = {};
  const label = str(raw.label) || str(raw.edgeLabel);
  if (label) data.label = label;
  const note = str(raw.curatorNote) || str(raw.detail);
  if (note) data.curatorNote = note;
  if (researchAction) data.researchAction = researchAction;
  if (typeof raw.relationType === 'string' && raw.relationType)
    data.relationType = raw.relationType;
  if (Array.isArray(raw.evidence)) data.evidence = raw.evidence.filter(isObject);
  if (Array.isArray(raw.participants))
    data.participants = raw.participants
      .filter(isObject)
      .map((p) => ({ name: str(p.name), kind: str(p.kind), role: str(p.role) }));
  const conf = finite(raw.confidence);
  if (conf !== undefined) data.confidence = conf;
  if (Number.isInteger(raw.independentSourceCount))
    data.independentSourceCount = raw.independentSourceCount as number;
  for (const k of ['listen', 'firstWork', 'secondWork'] as const)
    if (typeof raw[k] === 'string' && raw[k]) data[k] = raw[k] as string;
  return data;
}

export function connection(source: string, target: string, data: EdgeData = {}): BoardEdge {
  return { id: newId('edge'), source, target, type: 'evidence', data: data as JsonObject };
}

/** A frame's contents: the cards whose centre lies inside it. */
export function nodesInFrame(frame: BoardNode, nodes: readonly BoardNode[]): BoardNode[] {
  const { w, h } = nodeSize(frame);
  const fx = frame.position.x;
  const fy = frame.position.y;
  return nodes.filter((n) => {
    if (n.type === 'frame' || n.id === frame.id) return false;
    const s = nodeSize(n);
    const cx = n.position.x + s.w / 2;
    const cy = n.position.y + s.h / 2;
    return cx >= fx && cx < fx + w && cy >= fy && cy < fy + h;
  });
}

export { FRAME_PAD, FRAME_HEAD };

/**
 * Where a freshly loaded board opens: where it was left, else its cards fitted
 * into the view, but never so far out that a large board becomes unreadable
 * (it then opens on its middle).
 */
export function openingViewport(
  nodes: readonly BoardNode[],
  saved: { x: number; y: number; zoom: number } | undefined,
  size: { width: number; height: number },
): { x: number; y: number; zoom: number } {
  if (saved) return saved;
  const b = boundsOf(nodes);
  if (!b || size.width <= 0 || size.height <= 0)
    return { x: size.width / 2, y: size.height / 2, zoom: 1 };
  const pad = 0.18;
  const zoom = Math.max(
    0.45,
    Math.min(1.2, size.width / (b.w * (1 + 2 * pad)), size.height / (b.h * (1 + 2 * pad))),
  );
  // A board too big to fit opens at its beginning (top left, clear of the toolbar), where one
  // starts reading it, rather than somewhere in its middle.
  const along = (start: number, extent: number, view: number, margin: number) =>
    extent * zoom + 2 * margin > view
      ? margin - start * zoom
      : view / 2 - (start + extent / 2) * zoom;
  return { x: along(b.x, b.w, size.width, 40), y: along(b.y, b.h, size.height, 64), zoom };
}
