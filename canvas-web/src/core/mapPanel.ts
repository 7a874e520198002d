// The sonic map over the board: which kind of card it places, the request the app is
// answering, and the points (or lens directions) the app sent back.

import { newId } from './ids';
import { PageMessenger } from './messages';
import { BoardNode, isObject, objectsIn, str } from './types';
import { UiStore } from './uiState';

export class MapPanelController {
  /** The axes of the last request, so that asking again asks the same. */
  private lastAxes: string[] = [];

  constructor(
    private readonly ui: UiStore,
    private readonly messenger: PageMessenger,
    /** The music cards of the board, placeholders left out. */
    private readonly musicCards: () => BoardNode[],
  ) {}

  /** Opens the map on the kind of card the board has most of, or closes it. */
  toggle(presets: unknown): void {
    if (this.ui.get().map) {
      this.close();
      return;
    }
    const counts = new Map<string, number>();
    for (const n of this.musicCards())
      counts.set(str(n.data.kind), (counts.get(str(n.data.kind)) ?? 0) + 1);
    let kind = 'album';
    let best = 0;
    for (const [k, c] of counts) if (c > best) [kind, best] = [k, c];
    this.ui.set({
      map: {
        presets: objectsIn(presets),
        kind,
        requestId: '',
        loading: false,
        error: '',
        points: [],
        lens: '',
        directions: null,
      },
    });
    this.messenger.mapVisible(true);
    this.request(kind);
  }

  /** Asks the app to place the cards of one kind, on the sonic map or (with axes) on a lens. */
  request(kind: string, axes: string[] = [], lens = ''): void {
    const map = this.ui.get().map;
    if (!map) return;
    const id = newId('map');
    this.lastAxes = axes;
    const ids = this.musicCards()
      .filter((n) => n.data.kind === kind)
      .map((n) => n.id);
    // The points of another kind are not this map's: they would stay drawn under its error.
    this.ui.set({
      map: {
        ...map,
        kind,
        requestId: id,
        loading: true,
        error: '',
        points: kind === map.kind ? map.points : [],
        lens,
        directions: axes.length ? map.directions : null,
      },
    });
    this.messenger.mapRequest({ id, kind, axes, ids });
  }

  /**
   * The key the map embeds with changed: a map that stopped on an error (no key, a refused
   * one) asks again, so the user need not choose its kind anew. A drawn or busy map is left be.
   */
  keyChanged(): void {
    const map = this.ui.get().map;
    if (!map || map.loading || !map.error) return;
    this.request(map.kind, this.lastAxes, map.lens);
  }

  close(): void {
    if (!this.ui.get().map) return;
    this.ui.set({ map: null });
    this.messenger.mapVisible(false);
  }

  /** The app's answer; one to an earlier request than the last is dropped. */
  result(reply: unknown): void {
    const map = this.ui.get().map;
    if (!map || !isObject(reply) || reply.id !== map.requestId) return;
    if (typeof reply.error === 'string') {
      this.ui.set({ map: { ...map, loading: false, error: reply.error } });
    } else if (Array.isArray(reply.points)) {
      const points = objectsIn(reply.points).flatMap((p) => {
        if (typeof p.id !== 'string' || !Array.isArray(p.xyz)) return [];
        const xyz = p.xyz.map((v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0));
        return [
          {
            id: p.id,
            xyz,
            vector: typeof p.vector === 'string' ? decodeVector(p.vector) : undefined,
          },
        ];
      });
      this.ui.set({ map: { ...map, loading: false, points, lens: '', directions: null } });
    } else if (Array.isArray(reply.directions)) {
      const directions = reply.directions.map((d) =>
        Array.isArray(d) ? d.map((v) => (typeof v === 'number' ? v : 0)) : [],
      );
      this.ui.set({ map: { ...map, loading: false, directions } });
    }
  }
}

/** A vector sent as base64 of little-endian 32-bit floats. */
export function decodeVector(b64: string): Float32Array | undefined {
  try {
    const bin = atob(b64);
    const n = Math.floor(bin.length / 4);
    const view = new DataView(new ArrayBuffer(n * 4));
    for (let i = 0; i < n * 4; i++) view.setUint8(i, bin.charCodeAt(i));
    const out = new Float32Array(n);
    for (let i = 0; i < n; i++) out[i] = view.getFloat32(i * 4, true);
    return out;
  } catch {
    return undefined;
  }
}
