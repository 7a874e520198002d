// A small hook for the benchmark program: it builds a large synthetic board,
// times its load, and pans or drags programmatically while it records frame
// times. Every call returns at once with plain values (the host cannot await);
// the host polls result() until it is not null.

import { flushSync } from 'react-dom';
import { DOCUMENT_VERSION } from '../core/document';
import { PageController } from '../core/page';
import { MUSIC_SIZE } from '../core/types';

export interface PerfResult {
  kind: 'load' | 'pan' | 'drag';
  frames: number;
  totalMs: number;
  medianFrameMs: number;
  p95FrameMs: number;
  maxFrameMs: number;
  medianWorkMs: number;
  p95WorkMs: number;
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

function rendered() {
  return {
    renderedNodes: document.querySelectorAll('.react-flow__node').length,
    renderedEdges: document.querySelectorAll('.react-flow__edge').length,
  };
}

export function installPerfHook(win: { __lirnPerf?: unknown }, page: PageController): void {
  let result: PerfResult | null = null;
  let running = false;

  const finish = (kind: PerfResult['kind'], t0: number, deltas: number[], work: number[]) => {
    const f = stats(deltas);
    const w = stats(work);
    result = {
      kind,
      frames: deltas.length,
      totalMs: performance.now() - t0,
      medianFrameMs: f.median,
      p95FrameMs: f.p95,
      maxFrameMs: f.max,
      medianWorkMs: w.median,
      p95WorkMs: w.p95,
      ...rendered(),
    };
    running = false;
  };

  /** Runs step(i) once per animation frame, timing the work it does and the frame intervals. */
  const animate = (
    kind: PerfResult['kind'],
    frames: number,
    step: (i: number) => void,
    done?: () => void,
  ) => {
    running = true;
    result = null;
    const deltas: number[] = [];
    const work: number[] = [];
    const t0 = performance.now();
    let last = 0;
    let i = 0;
    const tick = (ts: number) => {
      if (last) deltas.push(ts - last);
      last = ts;
      if (i >= frames) {
        done?.();
        finish(kind, t0, deltas, work);
        return;
      }
      const w0 = performance.now();
      flushSync(() => step(i++));
      document.body.getBoundingClientRect();
      work.push(performance.now() - w0);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  };

  win.__lirnPerf = {
    syntheticDocument,

    /** Loads a synthetic board and times it until its cards and connections are on screen. */
    load(cards = 1000, edges = 1200, boardId = '00000000-0000-4000-8000-00000000BE4C'): boolean {
      if (running) return false;
      running = true;
      result = null;
      const doc = syntheticDocument(cards, edges);
      const t0 = performance.now();
      page.loadBoard(boardId, doc, undefined);
      let frames = 0;
      const wait = () => {
        frames++;
        const r = rendered();
        if (
          cards === 0 ||
          (r.renderedNodes > 0 && (edges === 0 || r.renderedEdges > 0)) ||
          frames > 600
        ) {
          // One more frame so what was committed has been painted.
          requestAnimationFrame(() => {
            const total = performance.now() - t0;
            result = {
              kind: 'load',
              frames,
              totalMs: total,
              medianFrameMs: 0,
              p95FrameMs: 0,
              maxFrameMs: 0,
              medianWorkMs: total,
              p95WorkMs: total,
              ...rendered(),
            };
            running = false;
          });
          return;
        }
        requestAnimationFrame(wait);
      };
      requestAnimationFrame(wait);
      return true;
    },

    /** Pans the view by (dx, dy) screen pixels per frame. */
    pan(frames = 180, dx = 9, dy = 4): boolean {
      if (running) return false;
      const start = page.port.getViewport();
      animate(
        'pan',
        frames,
        (i) => {
          const dir = Math.floor(i / 60) % 2 === 0 ? -1 : 1;
          const v = page.port.getViewport();
          page.port.setViewport({ x: v.x + dir * dx, y: v.y + dir * dy, zoom: v.zoom }, false);
        },
        () => page.port.setViewport(start, false),
      );
      return true;
    },

    /** Drags a card on screen (the selected one, else one near the centre) and puts it back. */
    drag(frames = 180, dx = 3, dy = 2): boolean {
      if (running) return false;
      const c = page.port.viewCenter();
      const cards = page.nodes.filter((n) => n.type === 'music');
      const pick =
        cards.find((n) => n.selected) ??
        cards.reduce<(typeof cards)[number] | undefined>((best, n) => {
          const d = Math.hypot(n.position.x - c.x, n.position.y - c.y);
          return !best || d < Math.hypot(best.position.x - c.x, best.position.y - c.y) ? n : best;
        }, undefined);
      if (!pick) return false;
      page.model.begin();
      animate(
        'drag',
        frames,
        (i) => {
          const dir = Math.floor(i / 45) % 2 === 0 ? 1 : -1;
          const nodes = page.nodes.map((n) =>
            n.id === pick.id
              ? {
                  ...n,
                  dragging: true,
                  position: { x: n.position.x + dir * dx, y: n.position.y + dir * dy },
                }
              : n,
          );
          page.model.apply(nodes, page.edges);
        },
        () => {
          page.model.end();
          page.undo();
        },
      );
      return true;
    },

    busy: () => running,
    result: () => result,
  };
}
