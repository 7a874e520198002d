// Every message the page posts to the app's "lirn" script handler. The app drops a
// message whose payload does not decode, without an answer, so each encoder
// builds exactly the record the app expects: required keys always present with
// the right JSON type, optional keys left out rather than null.

import { isObject } from './types';

export interface WebCanvasCard {
  shapeId: string;
  musicKitId: string;
  kind: string;
  title: string;
  subtitle: string;
  albumTitle?: string;
  artworkUrl?: string;
  releaseYear?: number;
  durationSeconds?: number;
  notes?: string;
}

export interface WebEdgeEvidence {
  authors?: string[];
  locator?: string;
  speaker: string;
  quote: string;
  context: string;
  sourceUrl: string;
  sourceTitle: string;
  publisher: string;
  publishedAt: string;
  relationType: string;
  directness: string;
  artistWork: string;
  subjectWork: string;
}

export interface WebCanvasEdgeSelection {
  edgeId: string;
  sourceTitle: string;
  targetTitle: string;
  label: string;
  curatorNote: string;
  confidence?: number;
  independentSourceCount?: number;
  evidence: WebEdgeEvidence[];
}

export interface CanvasMenuEntry {
  title: string;
  index?: number;
  children?: CanvasMenuEntry[];
}

export interface CanvasMenuRequest {
  id: number;
  x: number;
  y: number;
  above: boolean;
  entries: CanvasMenuEntry[];
}

export interface SnapshotReport {
  boardId: string;
  snapshotJSON: string;
  itemCount: number;
  edited: boolean;
}

export interface MapRequestPayload {
  id: string;
  kind: string;
  axes: string[];
  ids: string[];
}

export type ResultMix = 'Mixed' | 'Artists' | 'Albums' | 'Songs';

/** The research actions the page asks the app for; the app decodes exactly these words. */
export const RESEARCH_ACTIONS = [
  'researchInfluences',
  'legacy',
  'roots',
  'credits',
  'missing',
  'guide',
  'liner',
  'bridge',
  'attachCluster',
  'attachKeySongs',
  'findSimilar',
  'archive',
] as const;
export type ResearchAction = (typeof RESEARCH_ACTIONS)[number];
/** What the page researches on the whole board by itself. */
export type BoardResearchAction = Extract<ResearchAction, 'missing' | 'liner'>;

export function isBoardResearchAction(value: unknown): value is BoardResearchAction {
  return value === 'missing' || value === 'liner';
}

export interface Envelope {
  type: string;
  payload?: unknown;
}

export type PostFn = (message: Envelope) => void;

interface WebkitWindow {
  webkit?: { messageHandlers?: { lirn?: { postMessage(body: unknown): void } } };
}

/** Posts through the host's handler; in a plain browser the message is only logged. */
export function hostPost(win: unknown): PostFn {
  return (message) => {
    const handler = (win as WebkitWindow).webkit?.messageHandlers?.lirn;
    if (handler) handler.postMessage(message);
    else console.debug('[lirn]', message.type, message.payload);
  };
}

/** Removes undefined and non-finite numbers so the payload is plain JSON. */
export function cleanJson(value: unknown): unknown {
  if (Array.isArray(value)) {
    const out: unknown[] = [];
    for (const v of value) {
      const c = cleanJson(v);
      out.push(c === undefined ? null : c);
    }
    return out;
  }
  if (isObject(value)) {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) {
      const c = cleanJson(v);
      if (c !== undefined) out[k] = c;
    }
    return out;
  }
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (typeof value === 'string' || typeof value === 'boolean' || value === null) return value;
  return undefined;
}

function s(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

function optStr(v: unknown): string | undefined {
  return typeof v === 'string' ? v : undefined;
}

/** A card record the app will accept: an integral year only, finite numbers only. */
export function cleanCard(card: WebCanvasCard): WebCanvasCard {
  const out: WebCanvasCard = {
    shapeId: s(card.shapeId),
    musicKitId: s(card.musicKitId),
    kind: s(card.kind),
    title: s(card.title),
    subtitle: s(card.subtitle),
  };
  const album = optStr(card.albumTitle);
  if (album !== undefined) out.albumTitle = album;
  const art = optStr(card.artworkUrl);
  if (art !== undefined) out.artworkUrl = art;
  if (Number.isInteger(card.releaseYear)) out.releaseYear = card.releaseYear;
  if (typeof card.durationSeconds === 'number' && Number.isFinite(card.durationSeconds))
    out.durationSeconds = card.durationSeconds;
  const notes = optStr(card.notes);
  if (notes !== undefined) out.notes = notes;
  return out;
}

/** An evidence record with every required text present, so one thin item cannot void a selection. */
export function cleanEvidence(e: Record<string, unknown>): WebEdgeEvidence {
  const out: WebEdgeEvidence = {
    speaker: s(e.speaker),
    quote: s(e.quote),
    context: s(e.context),
    sourceUrl: s(e.sourceUrl),
    sourceTitle: s(e.sourceTitle),
    publisher: s(e.publisher),
    publishedAt: s(e.publishedAt),
    relationType: s(e.relationType),
    directness: s(e.directness),
    artistWork: s(e.artistWork),
    subjectWork: s(e.subjectWork),
  };
  if (Array.isArray(e.authors))
    out.authors = e.authors.filter((a): a is string => typeof a === 'string');
  const locator = optStr(e.locator);
  if (locator !== undefined) out.locator = locator;
  return out;
}

function cleanMenuEntries(entries: CanvasMenuEntry[]): CanvasMenuEntry[] {
  return entries.map((e) => {
    const out: CanvasMenuEntry = { title: s(e.title) };
    if (Number.isInteger(e.index)) out.index = e.index;
    if (e.children) out.children = cleanMenuEntries(e.children);
    return out;
  });
}

/** Public-link filter: only https links to a dotted host without credentials are shown or sent. */
export function isPublicLink(url: string): boolean {
  try {
    const u = new URL(url);
    return u.protocol === 'https:' && u.hostname.includes('.') && !u.username && !u.password;
  } catch {
    return false;
  }
}

/** Typed encoders of every page message. */
export class PageMessenger {
  constructor(private readonly send: PostFn) {}

  private post(type: string, payload?: unknown): void {
    const message: Envelope = { type };
    if (payload !== undefined) message.payload = cleanJson(payload);
    this.send(message);
  }

  ready(): void {
    this.post('ready');
  }
  canvasMenu(req: CanvasMenuRequest): void {
    this.post('canvasMenu', {
      id: Math.trunc(req.id),
      x: req.x,
      y: req.y,
      above: req.above,
      entries: cleanMenuEntries(req.entries),
    });
  }
  playWorks(items: WebCanvasCard[], titles: string[]): void {
    this.post('playWorks', { items: items.map(cleanCard), titles: titles.map(s) });
  }
  preview(card: WebCanvasCard): void {
    this.post('preview', cleanCard(card));
  }
  stopPreview(): void {
    this.post('stopPreview');
  }
  saveListening(
    board: string,
    views?: Record<string, unknown>[],
    later?: Record<string, unknown>[],
  ): void {
    const payload: Record<string, unknown> = { board };
    if (views) payload.views = views;
    if (later) payload.later = later;
    this.post('saveListening', payload);
  }
  playItem(card: WebCanvasCard): void {
    this.post('playItem', cleanCard(card));
  }
  enqueueItem(card: WebCanvasCard, playNext: boolean): void {
    this.post('enqueueItem', { item: cleanCard(card), playNext });
  }
  playSequence(items: WebCanvasCard[], contextLabel: string, resume?: boolean): void {
    const payload: Record<string, unknown> = { items: items.map(cleanCard), contextLabel };
    if (resume !== undefined) payload.resume = resume;
    this.post('playSequence', payload);
  }
  exportPlaylist(name: string, items: WebCanvasCard[]): void {
    this.post('exportPlaylist', { name, items: items.map(cleanCard) });
  }
  openInAppleMusic(card: WebCanvasCard): void {
    this.post('openInAppleMusic', cleanCard(card));
  }
  /** Only public links go out; the page never opens a link itself. */
  openExternalUrl(url: string): boolean {
    if (!isPublicLink(url)) return false;
    this.post('openExternalUrl', { url });
    return true;
  }
  togglePlayPause(): void {
    this.post('togglePlayPause');
  }
  toggleFavorite(card: WebCanvasCard): void {
    this.post('toggleFavorite', cleanCard(card));
  }
  cancelQuickSearch(): void {
    this.post('cancelQuickSearch');
  }
  searchCatalog(query: string, scope?: string): void {
    this.post('searchCatalog', scope === undefined ? { query } : { query, scope });
  }
  fetchQuickInsertDefaults(scope?: string): void {
    this.post('fetchQuickInsertDefaults', scope === undefined ? {} : { scope });
  }
  fetchContextualSuggestions(card: WebCanvasCard): void {
    this.post('fetchContextualSuggestions', cleanCard(card));
  }
  fetchCardTracks(card: WebCanvasCard): void {
    this.post('fetchCardTracks', cleanCard(card));
  }
  researchLibrary(): void {
    this.post('researchLibrary');
  }
  openAIPanel(): void {
    this.post('openAIPanel');
  }
  mapVisible(visible: boolean): void {
    this.post('mapVisible', visible);
  }
  /** How far in from the left and right edges the page's open side panels reach, in pixels. */
  sidePanels(left: number, right: number): void {
    this.post('sidePanels', { left: Math.round(left), right: Math.round(right) });
  }
  mapRequest(req: MapRequestPayload): void {
    this.post('mapRequest', {
      id: req.id,
      kind: req.kind,
      axes: req.axes,
      ids: [...new Set(req.ids)],
    });
  }
  addFavoritesToBoard(): void {
    this.post('addFavoritesToBoard');
  }
  copyLinerNotes(text: string): void {
    this.post('copyLinerNotes', { text });
  }
  curateFromSearch(prompt: string): void {
    this.post('curateFromSearch', { prompt });
  }
  promptAIPopulate(prompt: string): void {
    this.post('promptAIPopulate', { prompt });
  }
  selectionChanged(items: WebCanvasCard[], edge?: WebCanvasEdgeSelection): void {
    const payload: Record<string, unknown> = { selectedItems: items.map(cleanCard) };
    if (edge)
      payload.selectedEdge = {
        ...edge,
        evidence: edge.evidence.map((e) => cleanEvidence({ ...e })),
      };
    this.post('selectionChanged', payload);
  }
  snapshotChanged(report: SnapshotReport): void {
    this.post('snapshotChanged', {
      boardId: report.boardId,
      snapshotJSON: report.snapshotJSON,
      itemCount: Math.trunc(report.itemCount),
      edited: report.edited,
    });
  }
  requestAIAction(
    action: ResearchAction,
    items: WebCanvasCard[],
    edgeId?: string,
    mix?: ResultMix,
  ): void {
    const payload: Record<string, unknown> = { action, items: items.map(cleanCard) };
    if (edgeId !== undefined) payload.edgeId = edgeId;
    if (mix !== undefined) payload.mix = mix;
    this.post('requestAIAction', payload);
  }
}
