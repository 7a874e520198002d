// Per-card marks that change often and independently of the document: research
// activity, favourites, what is playing, preview state, what was heard. Cards
// read one small number each, so a change re-renders only the cards it touches.

import { Store } from './store';

export const MARK_BUSY = 1;
export const MARK_FAVORITE = 2;
export const MARK_PLAYING = 4;
export const MARK_HEARD = 8;
export const MARK_LAST_HEARD = 16;
export const MARK_PREVIEW_PLAYING = 32;
export const MARK_PREVIEW_WAIT = 64;
export const MARK_FOCUS = 128;

export interface NowPlaying {
  isPlaying: boolean;
  isBuffering: boolean;
  shapeId?: string;
  musicKitId?: string;
  title?: string;
  subtitle?: string;
  albumTitle?: string;
}

interface MarkState {
  busyNodes: Set<string>;
  busyEdges: Set<string>;
  favoriteIds: Set<string>;
  favoritePairs: Set<string>;
  nowPlaying: NowPlaying | null;
  preview: Map<string, string>;
  heard: Set<string>;
  lastHeard: string;
  focus: string;
}

export function pairKey(title: string, subtitle: string): string {
  return `${title.trim().toLowerCase()}\u0000${subtitle.trim().toLowerCase()}`;
}

export class Marks extends Store<MarkState> {
  constructor() {
    super({
      busyNodes: new Set(),
      busyEdges: new Set(),
      favoriteIds: new Set(),
      favoritePairs: new Set(),
      nowPlaying: null,
      preview: new Map(),
      heard: new Set(),
      lastHeard: '',
      focus: '',
    });
  }

  /** The marks of one card as bit flags. */
  flags(id: string, musicKitId: string, kind: string, title: string, subtitle: string): number {
    const s = this.get();
    let f = 0;
    if (s.busyNodes.has(id)) f |= MARK_BUSY;
    if (
      (musicKitId && s.favoriteIds.has(musicKitId)) ||
      (kind === 'song' && s.favoritePairs.has(pairKey(title, subtitle)))
    )
      f |= MARK_FAVORITE;
    const np = s.nowPlaying;
    if (np && (np.isPlaying || np.isBuffering)) {
      if (np.shapeId ? np.shapeId === id : !!musicKitId && np.musicKitId === musicKitId)
        f |= MARK_PLAYING;
    }
    if (s.heard.has(id)) f |= MARK_HEARD;
    if (s.lastHeard === id) f |= MARK_LAST_HEARD;
    const p = s.preview.get(id);
    if (p === 'playing') f |= MARK_PREVIEW_PLAYING;
    else if (p === 'loading') f |= MARK_PREVIEW_WAIT;
    if (s.focus === id) f |= MARK_FOCUS;
    return f;
  }

  edgeBusy(id: string): boolean {
    return this.get().busyEdges.has(id);
  }

  setActivity(jobs: unknown): void {
    const nodes = new Set<string>();
    const edges = new Set<string>();
    if (Array.isArray(jobs)) {
      for (const j of jobs) {
        if (typeof j !== 'object' || j === null) continue;
        const job = j as { nodes?: unknown; edge?: unknown };
        if (Array.isArray(job.nodes))
          for (const n of job.nodes) if (typeof n === 'string') nodes.add(n);
        if (typeof job.edge === 'string') edges.add(job.edge);
      }
    }
    this.set({ busyNodes: nodes, busyEdges: edges });
  }

  setFavorites(ids: unknown, pairs: unknown): void {
    const favoriteIds = new Set<string>();
    const favoritePairs = new Set<string>();
    if (Array.isArray(ids)) for (const id of ids) if (typeof id === 'string') favoriteIds.add(id);
    if (Array.isArray(pairs))
      for (const p of pairs)
        if (Array.isArray(p) && typeof p[0] === 'string' && typeof p[1] === 'string')
          favoritePairs.add(pairKey(p[0], p[1]));
    this.set({ favoriteIds, favoritePairs });
  }

  /** What the app's player is on; a card shows it while it plays or buffers. */
  setNowPlaying(state: unknown): void {
    if (typeof state !== 'object' || state === null) return;
    const s = state as Record<string, unknown>;
    const np: NowPlaying = { isPlaying: s.isPlaying === true, isBuffering: s.isBuffering === true };
    for (const k of ['shapeId', 'musicKitId', 'title', 'subtitle', 'albumTitle'] as const)
      if (typeof s[k] === 'string') np[k] = s[k] as string;
    this.set({ nowPlaying: np });
  }

  setPreview(shapeId: string, state: string): void {
    const preview = new Map(this.get().preview);
    if (state === 'idle' || state === 'unavailable' || state === 'busy' || state === 'stopped')
      preview.delete(shapeId);
    else preview.set(shapeId, state);
    this.set({ preview });
  }

  clearBoardMarks(): void {
    this.set({
      busyNodes: new Set(),
      busyEdges: new Set(),
      preview: new Map(),
      heard: new Set(),
      lastHeard: '',
      focus: '',
    });
  }
}
