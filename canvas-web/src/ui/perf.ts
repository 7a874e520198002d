// A small hook for the benchmark program: it builds a large synthetic board,
// times its load from an empty board, records the frames drawn while the host
// moves the real mouse, and finds the points the host presses on. Every call
// returns at once with plain values (the host cannot await); the host polls
// result() until it is not null. The page installs it only when its host asks
// for it before the page starts (see benchmarkAsked).

import { DOCUMENT_VERSION } from '../core/document';
import { boundsOf } from '../core/layout';
import { PageController } from '../core/page';
import { MUSIC_SIZE } from '../core/types';
import { nodeSize } from '../core/records';
import { afterFrames, Box, cardPoint, frameRecorder, panePoint, rendered, rng } from './perfProbe';

export type { FrameResult } from './perfProbe';

/** Whether the page's host asked for the benchmark hook, by a flag set before the page ran. */
export function benchmarkAsked(win: { __lirnBenchmark?: unknown }): boolean {
  return win.__lirnBenchmark === true;
}

export interface LoadResult {
  /** From the load call to the frame after the board's cards and connections were drawn. */
  totalMs: number;
  /** False when the page gave up waiting for the board to be drawn. */
  drawn: boolean;
  renderedNodes: number;
  renderedEdges: number;
}

const KINDS = ['song', 'album', 'artist', 'playlist'];

/** A deterministic board of music cards in sections, with labelled, evidenced connections. */
export function syntheticDocument(cards = 1000, edges = 1200, seed = 7): string {
  const rand = rng(seed);
  const perFrame = 40;
  const cols = 5;
  const nodes: Record<string, unknown>[] = [];
  const frameCols = 6;
  const frameW = cols * (MUSIC_SIZE.width + 28) + 56;
  const frameH = Math.ceil(perFrame / cols) * (MUSIC_SIZE.height + 22) + 80;
  const frames = Math.ceil(cards / perFrame);
  for (let f = 0; f < frames; f++) {
    nodes.push({
      id: `frame-${f}`,
      type: 'frame',
      position: {
        x: (f % frameCols) * (frameW + 120),
        y: Math.floor(f / frameCols) * (frameH + 120),
      },
      width: frameW,
      height: frameH,
      zIndex: -1,
      data: { title: `Section ${f + 1}`, subtitle: `${perFrame} cards` },
    });
  }
  for (let i = 0; i < cards; i++) {
    const f = Math.floor(i / perFrame);
    const k = i % perFrame;
    const fx = (f % frameCols) * (frameW + 120);
    const fy = Math.floor(f / frameCols) * (frameH + 120);
    const kind = KINDS[i % KINDS.length];
    nodes.push({
      id: `card-${i}`,
      type: 'music',
      position: {
        x: fx + 28 + (k % cols) * (MUSIC_SIZE.width + 28),
        y: fy + 52 + Math.floor(k / cols) * (MUSIC_SIZE.height + 22),
      },
      width: MUSIC_SIZE.width,
      height: MUSIC_SIZE.height,
      data: {
        kind,
        title: `${kind === 'artist' ? 'Artist' : 'Title'} ${i}`,
        subtitle: `Performer ${Math.floor(rand() * 300)}`,
        musicKitId: `bench-${i}`,
        artworkUrl: `lirn-art://item/bench-${i}`,
        releaseYear: 1950 + Math.floor(rand() * 70),
        durationSeconds: 120 + Math.floor(rand() * 300),
      },
    });
  }
  const list: Record<string, unknown>[] = [];
  for (let e = 0; e < edges; e++) {
    const a = Math.floor(rand() * cards);
    // Mostly near neighbours, as research results are, with some long links.
    const b =
      rand() < 0.8
        ? Math.min(cards - 1, a + 1 + Math.floor(rand() * 12))
        : Math.floor(rand() * cards);
    if (a === b) continue;
    list.push({
      id: `edge-${e}`,
      source: `card-${a}`,
      target: `card-${b}`,
      type: 'evidence',
      data: {
        label: e % 3 === 0 ? 'Influenced' : e % 3 === 1 ? 'Shared producer' : '',
        researchAction: e % 2 ? 'influences' : 'credits',
        evidence: [
          {
            speaker: `Speaker ${e}`,
            quote: 'A quoted sentence about the music.',
            sourceUrl: `https://example.org/${e}`,
            sourceTitle: 'Interview',
          },
        ],
      },
    });
  }
  return JSON.stringify({ version: DOCUMENT_VERSION, nodes, edges: list });
}

const EMPTY_BOARD = '00000000-0000-4000-8000-00000000E000';

export function installPerfHook(win: { __lirnPerf?: unknown }, page: PageController): void {
  let loadResult: LoadResult | null = null;
  let loading = false;
  const recorder = frameRecorder();

  win.__lirnPerf = {
    syntheticDocument,

    /**
     * Shows an empty board, then loads a synthetic board and times it until its cards and
     * connections are on screen. The host polls result().
     */
    load(cards = 1000, edges = 1200, boardId = '00000000-0000-4000-8000-00000000BE4C'): boolean {
      if (loading) return false;
      loading = true;
      loadResult = null;
      const doc = syntheticDocument(cards, edges);
      page.loadBoard(EMPTY_BOARD, null, undefined);
      // Let the empty board be drawn first, so only the new board's load is timed.
      afterFrames(2, () => {
        const t0 = performance.now();
        page.loadBoard(boardId, doc, undefined);
        let frames = 0;
        const wait = () => {
          frames++;
          const r = rendered();
          const drawn =
            cards === 0 || (r.renderedNodes > 0 && (edges === 0 || r.renderedEdges > 0));
          if (drawn || frames > 600) {
            // One more frame so what was committed has been painted.
            requestAnimationFrame(() => {
              loadResult = { totalMs: performance.now() - t0, drawn, ...rendered() };
              loading = false;
            });
            return;
          }
          requestAnimationFrame(wait);
        };
        requestAnimationFrame(wait);
      });
      return true;
    },
    result: () => loadResult,

    /** Starts recording the time of every frame the page draws. */
    recordFrames: recorder.start,
    /** Stops recording and returns the frame intervals, or null when nothing was recording. */
    frameTimes: recorder.stop,

    /** Where to press to drag a card near the middle of the view: [x, y, id], or null. */
    cardPoint: () => cardPoint('.react-flow__node-music', '.card-title'),
    panePoint(x?: number, y?: number): [number, number] | null {
      const boxes = page.nodes.map((n): Box => {
        const { w, h } = nodeSize(n);
        return [n.position.x, n.position.y, w, h];
      });
      const v = page.port.getViewport();
      return panePoint(x, y, { boxes, view: [v.x, v.y, v.zoom] });
    },

    /** A node's position on the board, to see that a drag moved it. */
    nodePosition(id: string): [number, number] | null {
      const n = page.model.nodeById(id);
      return n ? [n.position.x, n.position.y] : null;
    },

    /**
     * Opens the sonic map on the board's first `count` music cards at scattered places in three
     * dimensions, as a map reply would, and gives the point of its field to press on to turn
     * it, or null when it is not drawn yet.
     */
    showMap(count = 1000): boolean {
      const rand = rng(11);
      const points = page
        .musicCards()
        .slice(0, count)
        .map((n) => ({ id: n.id, xyz: [rand() - 0.5, rand() - 0.5, rand() - 0.5] }));
      page.ui.set({
        map: {
          presets: [],
          kind: 'album',
          requestId: '',
          loading: false,
          error: '',
          points,
          lens: '',
          directions: null,
        },
      });
      return points.length > 0;
    },
    mapPoint(): [number, number] | null {
      const field = document.querySelector('.map-field');
      if (!field || document.querySelectorAll('.map-point').length === 0) return null;
      const r = field.getBoundingClientRect();
      return [Math.round(r.left + 12), Math.round(r.bottom - 12)];
    },
    /** The first point's place, to see that a turn moved it. */
    mapFirstPoint: (): string =>
      (document.querySelector('.map-point') as HTMLElement | null)?.style.transform ?? '',
    closeMap: (): boolean => (page.map.close(), true),

    viewport(): [number, number, number] {
      const v = page.port.getViewport();
      return [v.x, v.y, v.zoom];
    },
    /** The box around every card and section: [x, y, width, height]. */
    boardBox(): [number, number, number, number] {
      const b = boundsOf(page.nodes) ?? { x: 0, y: 0, w: 0, h: 0 };
      return [b.x, b.y, b.w, b.h];
    },
    setViewport: (x: number, y: number, zoom: number): boolean => (
      page.port.setViewport({ x, y, zoom }, false),
      true
    ),
  };
}
