// A small hook for the benchmark program: it builds a large synthetic board,
// times its load from an empty board, records the frames drawn while the host
// moves the real mouse, and finds the points the host presses on. Every call
// returns at once with plain values (the host cannot await); the host polls
// result() until it is not null.

import { DOCUMENT_VERSION } from '../core/document';
import { PageController } from '../core/page';
import { MUSIC_SIZE } from '../core/types';

export interface LoadResult {
  /** From the load call to the frame after the board's cards and connections were drawn. */
  totalMs: number;
  /** False when the page gave up waiting for the board to be drawn. */
  drawn: boolean;
  renderedNodes: number;
  renderedEdges: number;
}

export interface FrameResult {
  frames: number;
  medianFrameMs: number;
  p95FrameMs: number;
  maxFrameMs: number;
  /** The most cards and connections in the page at one frame of the run. */
  renderedNodes: number;
  renderedEdges: number;
}

function rng(seed: number) {
  return () => {
    seed |= 0;
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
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

function stats(values: number[]) {
  const s = [...values].sort((a, b) => a - b);
  const at = (q: number) => (s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : 0);
  return { median: at(0.5), p95: at(0.95), max: s.length ? s[s.length - 1] : 0 };
}

let containers: { nodes: Element; edges: Element } | null = null;

/** What is drawn, counted from the view's containers so that counting on every frame stays cheap. */
function rendered() {
  if (!containers?.nodes.isConnected || !containers.edges.isConnected) {
    const nodes = document.querySelector('.react-flow__nodes');
    const edges = document.querySelector('.react-flow__edges');
    containers = nodes && edges ? { nodes, edges } : null;
  }
  if (!containers) return { renderedNodes: 0, renderedEdges: 0 };
  return {
    renderedNodes: containers.nodes.childElementCount,
    renderedEdges: containers.edges.querySelectorAll(':scope > svg > .react-flow__edge').length,
  };
}

const EMPTY_BOARD = '00000000-0000-4000-8000-00000000E000';

export function installPerfHook(win: { __lirnPerf?: unknown }, page: PageController): void {
  let loadResult: LoadResult | null = null;
  let loading = false;
  let recording: { stamps: number[]; nodes: number; edges: number; frame: number } | null = null;

  /** Calls fn after the given number of frames. */
  const afterFrames = (n: number, fn: () => void) =>
    requestAnimationFrame(() => (n <= 1 ? fn() : afterFrames(n - 1, fn)));

  /** The centre of an element's box, in web view pixels. */
  const centre = (el: Element): [number, number] => {
    const r = el.getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
  };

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
    recordFrames(): boolean {
      if (recording) cancelAnimationFrame(recording.frame);
      const run = { stamps: [] as number[], nodes: 0, edges: 0, frame: 0 };
      const tick = (ts: number) => {
        run.stamps.push(ts);
        const r = rendered();
        run.nodes = Math.max(run.nodes, r.renderedNodes);
        run.edges = Math.max(run.edges, r.renderedEdges);
        run.frame = requestAnimationFrame(tick);
      };
      run.frame = requestAnimationFrame(tick);
      recording = run;
      return true;
    },

    /** Stops recording and returns the frame intervals, or null when nothing was recording. */
    frameTimes(): FrameResult | null {
      const run = recording;
      if (!run) return null;
      cancelAnimationFrame(run.frame);
      recording = null;
      const deltas = run.stamps.slice(1).map((t, i) => t - run.stamps[i]);
      const f = stats(deltas);
      return {
        frames: deltas.length,
        medianFrameMs: f.median,
        p95FrameMs: f.p95,
        maxFrameMs: f.max,
        renderedNodes: run.nodes,
        renderedEdges: run.edges,
      };
    },

    /** Where to press to drag a card near the middle of the view: [x, y, id], or null. */
    cardPoint(): [number, number, string] | null {
      const cx = window.innerWidth / 2;
      const cy = window.innerHeight / 2;
      let best: [number, number, string] | null = null;
      let bestD = Infinity;
      for (const el of document.querySelectorAll('.react-flow__node-music')) {
        const text = el.querySelector('.card-title') ?? el;
        const [x, y] = centre(text);
        const d = Math.hypot(x - cx, y - cy);
        const id = el.getAttribute('data-id');
        if (
          id &&
          d < bestD &&
          document.elementFromPoint(x, y)?.closest('.react-flow__node') === el
        ) {
          best = [x, y, id];
          bestD = d;
        }
      }
      return best;
    },

    /** Where to press to pan: a point of the empty canvas near the middle of the view, or null. */
    panePoint(): [number, number] | null {
      const w = window.innerWidth;
      const h = window.innerHeight;
      let best: [number, number] | null = null;
      let bestD = Infinity;
      for (let y = 80; y < h - 80; y += 8)
        for (let x = 80; x < w - 80; x += 8) {
          if (!document.elementFromPoint(x, y)?.classList.contains('react-flow__pane')) continue;
          const d = Math.hypot(x - w / 2, y - h / 2);
          if (d < bestD) [best, bestD] = [[x, y], d];
        }
      return best;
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
  };
}
