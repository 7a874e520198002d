// What the page's benchmark hook and the benchmark's peer page share: a frame recorder, the
// count of what is drawn, and the points the benchmark program presses on. Only a page the
// benchmark asked for installs any of it.

export interface FrameResult {
  frames: number;
  medianFrameMs: number;
  p95FrameMs: number;
  maxFrameMs: number;
  /** The most nodes and edges in the page at one frame of the run. */
  renderedNodes: number;
  renderedEdges: number;
  /** Frames drawn while a node was being dragged: none for a pan or a zoom. */
  dragFrames: number;
}

/** A node's box on the board: x, y, width, height. */
export type Box = [number, number, number, number];

export function rng(seed: number) {
  return () => {
    seed |= 0;
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function stats(values: number[]) {
  const s = [...values].sort((a, b) => a - b);
  const at = (q: number) => (s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : 0);
  return { median: at(0.5), p95: at(0.95), max: s.length ? s[s.length - 1] : 0 };
}

let containers: { nodes: Element; edges: Element } | null = null;

/** What is drawn, counted from the view's containers so that counting on every frame stays cheap. */
export function rendered() {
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

/** Calls fn after the given number of frames. */
export const afterFrames = (n: number, fn: () => void): void => {
  requestAnimationFrame(() => (n <= 1 ? fn() : afterFrames(n - 1, fn)));
};

/** Records the time of every frame drawn between start() and stop(). */
export function frameRecorder() {
  let recording: {
    stamps: number[];
    nodes: number;
    edges: number;
    frame: number;
    dragFrames: number;
  } | null = null;
  return {
    start(): boolean {
      if (recording) cancelAnimationFrame(recording.frame);
      const run = { stamps: [] as number[], nodes: 0, edges: 0, frame: 0, dragFrames: 0 };
      const tick = (ts: number) => {
        run.stamps.push(ts);
        const r = rendered();
        run.nodes = Math.max(run.nodes, r.renderedNodes);
        run.edges = Math.max(run.edges, r.renderedEdges);
        if (containers?.nodes.querySelector(':scope > .dragging')) run.dragFrames++;
        run.frame = requestAnimationFrame(tick);
      };
      run.frame = requestAnimationFrame(tick);
      recording = run;
      return true;
    },
    /** The frame intervals, or null when nothing was recording. */
    stop(): FrameResult | null {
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
        dragFrames: run.dragFrames,
      };
    },
  };
}

/** The centre of an element's box, in web view pixels. */
function centre(el: Element): [number, number] {
  const r = el.getBoundingClientRect();
  return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
}

/**
 * Where to press to drag a node near the middle of the view: [x, y, id], or null. `grab` names
 * the part of the node pressed on, where it has one.
 */
export function cardPoint(nodeSelector: string, grab: string): [number, number, string] | null {
  const cx = window.innerWidth / 2;
  const cy = window.innerHeight / 2;
  let best: [number, number, string] | null = null;
  let bestD = Infinity;
  for (const el of document.querySelectorAll(nodeSelector)) {
    const [x, y] = centre(el.querySelector(grab) ?? el);
    const d = Math.hypot(x - cx, y - cy);
    const id = el.getAttribute('data-id');
    if (id && d < bestD && document.elementFromPoint(x, y)?.closest('.react-flow__node') === el) {
      best = [x, y, id];
      bestD = d;
    }
  }
  return best;
}

/** Whether a point of the view lies at least a few pixels off every box in view. */
function clearOf(boxes: Box[], [vx, vy, zoom]: [number, number, number]) {
  const margin = 6;
  const inView = boxes
    .map(([bx, by, bw, bh]) => [
      vx + bx * zoom - margin,
      vy + by * zoom - margin,
      vx + (bx + bw) * zoom + margin,
      vy + (by + bh) * zoom + margin,
    ])
    .filter(
      ([l, t, r, b]) => r >= 0 && b >= 0 && l <= window.innerWidth && t <= window.innerHeight,
    );
  return (px: number, py: number) =>
    !inView.some(([l, t, r, b]) => px >= l && px <= r && py >= t && py <= b);
}

const isPane = (x: number, y: number) =>
  !!document.elementFromPoint(x, y)?.classList.contains('react-flow__pane');

/**
 * Where to press to pan: a point of the empty canvas, the nearest to (x, y) (the middle of the
 * view unless given) at least 80 px inside the view, or null. With the board's boxes and the
 * view's [x, y, zoom], the point also lies outside every box, drawn or not: a page that draws
 * only what is in view may not yet have drawn the card that is there.
 */
export function panePoint(
  x = Math.round(window.innerWidth / 2),
  y = Math.round(window.innerHeight / 2),
  board?: { boxes: Box[]; view: [number, number, number] },
): [number, number] | null {
  const clear = board ? clearOf(board.boxes, board.view) : () => true;
  const inside = (px: number, py: number) =>
    px >= 80 &&
    py >= 80 &&
    px < window.innerWidth - 80 &&
    py < window.innerHeight - 80 &&
    clear(px, py);
  const far = Math.max(window.innerWidth, window.innerHeight);
  // Rings of growing size around the point, so a point near it is found after few tries.
  for (let r = 0; r <= far; r += 8) {
    const steps = Math.max(1, r / 4);
    for (let i = 0; i < steps; i++) {
      const a = (2 * Math.PI * i) / steps;
      const px = Math.round(x + r * Math.cos(a));
      const py = Math.round(y + r * Math.sin(a));
      if (inside(px, py) && isPane(px, py)) return [px, py];
    }
  }
  return null;
}
