// The page's descriptions of its cards and connections, as the app reads them.

import { WebCanvasCard, WebCanvasEdgeSelection, cleanCard, cleanEvidence } from './messages';
import {
  BoardEdge,
  BoardNode,
  Evidence,
  MUSIC_SIZE,
  NOTE_SIZE,
  finite,
  isObject,
  str,
} from './types';
import { firstCharacters, shortened } from './text';

export function isCard(node: BoardNode): boolean {
  return node.type === 'music' || node.type === 'note';
}

export function noteTitle(text: string): string {
  const line = text.split('\n').find((l) => l.trim() !== '') ?? '';
  return firstCharacters(line.trim(), 120);
}

/** What a search row calls a card: its title, else its note's start, "…" where that is cut. */
export function searchHitTitle(node: BoardNode): string {
  return str(node.data.title) || shortened(str(node.data.text).trim(), 60, 59) || 'Untitled';
}

/** A card as the page's messages describe it; notes are cards of kind "note". */
export function cardOf(node: BoardNode): WebCanvasCard {
  const d = node.data;
  if (node.type === 'note') {
    const text = str(d.text);
    return {
      shapeId: node.id,
      musicKitId: '',
      kind: 'note',
      title: noteTitle(text),
      subtitle: '',
      notes: text,
    };
  }
  const card: WebCanvasCard = {
    shapeId: node.id,
    musicKitId: str(d.musicKitId),
    kind: str(d.kind, 'song'),
    title: str(d.title),
    subtitle: str(d.subtitle),
  };
  if (typeof d.albumTitle === 'string') card.albumTitle = d.albumTitle;
  if (typeof d.artworkUrl === 'string') card.artworkUrl = d.artworkUrl;
  if (Number.isInteger(d.releaseYear)) card.releaseYear = d.releaseYear as number;
  const dur = finite(d.durationSeconds);
  if (dur !== undefined) card.durationSeconds = dur;
  if (typeof d.notes === 'string' && d.notes !== '') card.notes = d.notes;
  return cleanCard(card);
}

export function nodeSize(node: BoardNode): { w: number; h: number } {
  const measured = node.measured as { width?: number; height?: number } | undefined;
  const fallback = node.type === 'note' ? NOTE_SIZE : MUSIC_SIZE;
  return {
    w: finite(node.width) ?? finite(measured?.width) ?? fallback.width,
    h: finite(node.height) ?? finite(measured?.height) ?? fallback.height,
  };
}

export interface ManifestItem {
  shapeId: string;
  musicKitId: string;
  kind: string;
  title: string;
  subtitle: string;
  artworkUrl?: string;
  releaseYear?: number;
  notes?: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Every card with its frame on the canvas. */
export function manifestOf(nodes: readonly BoardNode[]): ManifestItem[] {
  const out: ManifestItem[] = [];
  for (const n of nodes) {
    if (!isCard(n) || n.data.isPlaceholder === true) continue;
    const c = cardOf(n);
    const { w, h } = nodeSize(n);
    const item: ManifestItem = {
      shapeId: c.shapeId,
      musicKitId: c.musicKitId,
      kind: c.kind,
      title: c.title,
      subtitle: c.subtitle,
      x: n.position.x,
      y: n.position.y,
      w,
      h,
    };
    if (c.artworkUrl !== undefined) item.artworkUrl = c.artworkUrl;
    if (c.releaseYear !== undefined) item.releaseYear = c.releaseYear;
    if (c.notes !== undefined) item.notes = c.notes;
    out.push(item);
  }
  return out;
}

export function evidenceOf(edge: BoardEdge): Evidence[] {
  const ev = edge.data?.evidence;
  return Array.isArray(ev) ? (ev.filter(isObject) as Evidence[]) : [];
}

export function edgeLabel(edge: BoardEdge): string {
  return str(edge.data?.label);
}

export function titleOf(node: BoardNode | undefined): string {
  if (!node) return '';
  return node.type === 'note' ? noteTitle(str(node.data.text)) : str(node.data.title);
}

export function edgeSelectionOf(
  edge: BoardEdge,
  byId: Map<string, BoardNode>,
): WebCanvasEdgeSelection {
  const d = edge.data ?? {};
  const sel: WebCanvasEdgeSelection = {
    edgeId: edge.id,
    sourceTitle: titleOf(byId.get(edge.source)),
    targetTitle: titleOf(byId.get(edge.target)),
    label: str(d.label),
    curatorNote: str(d.curatorNote),
    evidence: evidenceOf(edge).map((e) => cleanEvidence(e)),
  };
  const conf = finite(d.confidence);
  if (conf !== undefined) sel.confidence = conf;
  if (Number.isInteger(d.independentSourceCount))
    sel.independentSourceCount = d.independentSourceCount as number;
  return sel;
}

export interface CardConnectionSummary {
  edgeId: string;
  direction: string;
  label: string;
  curatorNote: string;
  quote?: string;
  speaker?: string;
  neighborShapeId: string;
  neighborMusicKitId: string;
  neighborKind: string;
  neighborTitle: string;
  neighborSubtitle: string;
  neighborArtworkUrl?: string;
}

export interface CardContext {
  shapeId: string;
  title: string;
  subtitle: string;
  notes: string;
  connections: CardConnectionSummary[];
}

/** A card's notes and connections, found by shape id, else catalog id, else title. */
export function cardContextOf(
  query: { shapeId?: unknown; musicKitId?: unknown; title?: unknown },
  nodes: readonly BoardNode[],
  edges: readonly BoardEdge[],
): CardContext | null {
  const cards = nodes.filter((n) => n.type === 'music');
  const sid = str(query.shapeId);
  const mid = str(query.musicKitId);
  const title = str(query.title).toLowerCase();
  const node =
    (sid && cards.find((n) => n.id === sid)) ||
    (mid && cards.find((n) => n.data.musicKitId === mid)) ||
    (title && cards.find((n) => str(n.data.title).toLowerCase() === title)) ||
    undefined;
  if (!node) return null;
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const card = cardOf(node);
  const connections: CardConnectionSummary[] = [];
  for (const e of edges) {
    if (e.source !== node.id && e.target !== node.id) continue;
    const outgoing = e.source === node.id;
    const other = byId.get(outgoing ? e.target : e.source);
    if (!other || !isCard(other)) continue;
    const nc = cardOf(other);
    const first = evidenceOf(e)[0];
    const c: CardConnectionSummary = {
      edgeId: e.id,
      direction: outgoing ? 'outgoing' : 'incoming',
      label: str(e.data?.label),
      curatorNote: str(e.data?.curatorNote),
      neighborShapeId: nc.shapeId,
      neighborMusicKitId: nc.musicKitId,
      neighborKind: nc.kind,
      neighborTitle: nc.title,
      neighborSubtitle: nc.subtitle,
    };
    if (first && typeof first.quote === 'string' && first.quote) c.quote = first.quote;
    if (first && typeof first.speaker === 'string' && first.speaker) c.speaker = first.speaker;
    if (nc.artworkUrl !== undefined) c.neighborArtworkUrl = nc.artworkUrl;
    connections.push(c);
  }
  return {
    shapeId: node.id,
    title: card.title,
    subtitle: card.subtitle,
    notes: card.notes ?? '',
    connections,
  };
}

/** What research needs to know about the selected cards: the cards and the sources already cited around them. */
export function researchContextOf(
  ids: readonly unknown[],
  nodes: readonly BoardNode[],
  edges: readonly BoardEdge[],
): Record<string, unknown> {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const wanted = ids.filter((id): id is string => typeof id === 'string' && byId.has(id));
  const chosen = new Set(wanted);
  const entities = wanted.map((id) => {
    const c = cardOf(byId.get(id)!);
    const e: Record<string, unknown> = {
      id: c.shapeId,
      title: c.title,
      kind: c.kind,
      subtitle: c.subtitle,
      artist: c.kind === 'artist' ? c.title : c.subtitle,
      musicKitId: c.musicKitId,
    };
    if (c.albumTitle) e.albumTitle = c.albumTitle;
    if (c.releaseYear !== undefined) e.releaseYear = c.releaseYear;
    if (c.notes) e.notes = c.notes;
    return e;
  });
  const references: Record<string, unknown>[] = [];
  const seen = new Set<string>();
  const connections: Record<string, unknown>[] = [];
  for (const e of edges) {
    if (!chosen.has(e.source) && !chosen.has(e.target)) continue;
    connections.push({
      from: e.source,
      to: e.target,
      fromTitle: titleOf(byId.get(e.source)),
      toTitle: titleOf(byId.get(e.target)),
      label: str(e.data?.label),
    });
    for (const ev of evidenceOf(e)) {
      const url = str(ev.sourceUrl);
      if (!url || seen.has(url)) continue;
      seen.add(url);
      const ref: Record<string, unknown> = { sourceUrl: url };
      for (const k of ['sourceTitle', 'publisher', 'publishedAt', 'speaker', 'quote'] as const)
        if (typeof ev[k] === 'string' && ev[k]) ref[k] = ev[k];
      if (Array.isArray(ev.authors)) ref.authors = ev.authors.filter((a) => typeof a === 'string');
      references.push(ref);
    }
  }
  return { entities, references, connections, cardCount: nodes.filter(isCard).length };
}

/**
 * Gives a node its handle places and size up front. The renderer otherwise
 * mounts every node once to measure it, which on a board of a thousand cards
 * costs more than the whole visible view; with these it mounts only what is in
 * view. Both are view state and never written to the document.
 */
export function withViewHints(node: BoardNode): BoardNode {
  if (node.handles) return node;
  const { w, h } = nodeSize(node);
  const handles =
    node.type === 'frame'
      ? []
      : [
          {
            id: null,
            type: 'target',
            position: 'left',
            x: -5,
            y: h / 2 - 5,
            width: 10,
            height: 10,
          },
          {
            id: null,
            type: 'source',
            position: 'right',
            x: w - 5,
            y: h / 2 - 5,
            width: 10,
            height: 10,
          },
        ];
  return { ...node, handles, measured: node.measured ?? { width: w, height: h } };
}
