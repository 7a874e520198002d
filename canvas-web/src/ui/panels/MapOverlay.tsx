import { useCallback, useEffect, useLayoutEffect, useMemo, useRef } from 'react';
import { MAX_PITCH, MapPoint3, fitIntoBall, project } from '../../core/mapProjection';
import { cardName } from '../../core/names';
import { BoardNode, str } from '../../core/types';
import { artworkSrc } from '../art';
import { usePage, useUi } from '../context';
import { CloseIcon } from '../icons';
import { Thumb } from '../Thumb';
import { clearTurning, drawTurning } from './mapTurn';

const KINDS = [
  ['song', 'Songs'],
  ['album', 'Albums'],
  ['artist', 'Artists'],
  ['playlist', 'Playlists'],
] as const;

function dot(v: Float32Array, d: number[]): number {
  let s = 0;
  const n = Math.min(v.length, d.length);
  for (let i = 0; i < n; i++) s += v[i] * d[i];
  return s;
}

interface Placed {
  id: string;
  node: BoardNode;
  at: MapPoint3;
}

/** Margins of the field the points keep clear of, as parts of its width and height. */
const MARGIN_X = 0.06;
const MARGIN_Y = 0.08;
/** Radians of turn per pixel dragged, and per arrow key. */
const TURN_PER_PX = 0.008;
const TURN_STEP = 0.15;

/** Less motion, as the browser's setting asks. */
function browserReducesMotion(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}

/**
 * The sonic map: cards of one kind placed by the sound of their music, in three dimensions
 * (the third drawn as depth, nearer points larger and on top; dragging or the arrow keys turn
 * it), or flat along the two axes of a lens.
 */
export function MapOverlay() {
  const page = usePage();
  const map = useUi((s) => s.map);
  const lensed = !!map?.directions;
  const placed = useMemo((): Placed[] => {
    if (!map) return [];
    const byId = new Map(page.nodes.map((n) => [n.id, n]));
    const pts = map.points.flatMap((p) => {
      const node = byId.get(p.id);
      if (!node) return [];
      let xyz = [p.xyz[0] ?? 0, p.xyz[1] ?? 0, p.xyz[2] ?? 0];
      if (map.directions && p.vector) {
        const x = map.directions[0]?.length ? dot(p.vector, map.directions[0]) : xyz[0];
        const y = map.directions[1]?.length ? dot(p.vector, map.directions[1]) : xyz[1];
        xyz = [x, y, 0];
      }
      return [{ id: p.id, node, xyz }];
    });
    if (map.directions) {
      // A lens is flat: each axis fills the field, as its two poles span it.
      const span = (k: number) => {
        const vs = pts.map((p) => p.xyz[k]);
        const lo = Math.min(...vs);
        const hi = Math.max(...vs);
        return (v: number) => (hi > lo ? ((v - lo) / (hi - lo)) * 2 - 1 : 0);
      };
      const [sx, sy] = [span(0), span(1)];
      return pts.map((p) => ({
        id: p.id,
        node: p.node,
        at: { x: sx(p.xyz[0]), y: sy(p.xyz[1]), z: 0 },
      }));
    }
    const ball = fitIntoBall(pts.map((p) => p.xyz));
    return pts.map((p, i) => ({ id: p.id, node: p.node, at: ball[i] }));
  }, [map, page]);

  // The turn is applied straight to the points' styles, frame by frame while dragging: a
  // render of a thousand buttons per frame would not keep up.
  const field = useRef<HTMLDivElement>(null);
  const buttons = useRef(new Map<string, HTMLButtonElement>());
  const turn = useRef({ yaw: 0, pitch: 0 });
  const frame = useRef(0);
  const size = useRef({ width: 0, height: 0 });
  const canvas = useRef<HTMLCanvasElement>(null);
  const turning = useRef(false);
  const tile = useRef('');
  const draw = useCallback(() => {
    frame.current = 0;
    const { width, height } = size.current;
    const { yaw, pitch } = turn.current;
    const at = (p: Placed) => {
      const q = lensed ? { x: p.at.x, y: p.at.y, depth: 1 } : project(p.at, yaw, pitch);
      return {
        x: (MARGIN_X + ((q.x + 1) / 2) * (1 - 2 * MARGIN_X)) * width,
        y: (MARGIN_Y + ((1 - q.y) / 2) * (1 - 2 * MARGIN_Y)) * height,
        depth: q.depth,
      };
    };
    if (turning.current && canvas.current) {
      drawTurning(
        canvas.current,
        placed.map((p) => ({
          ...at(p),
          image: buttons.current.get(p.id)?.querySelector('img') ?? null,
        })),
        width,
        height,
        tile.current,
      );
      return;
    }
    for (const p of placed) {
      const el = buttons.current.get(p.id);
      if (!el) continue;
      const q = at(p);
      el.style.transform = `translate(${q.x.toFixed(1)}px, ${q.y.toFixed(1)}px) translate(-50%, -50%) scale(${(0.8 + 0.2 * q.depth).toFixed(3)})`;
      // Farther artwork fades (the stylesheet reads the depth); the titles stay readable.
      el.style.setProperty('--depth', q.depth.toFixed(3));
      el.style.zIndex = String(Math.round(q.depth * 1000));
    }
  }, [placed, lensed]);
  /** Starts or ends a turn: the canvas draws while it lasts, the buttons come back after. */
  const setTurning = useCallback(
    (on: boolean) => {
      if (turning.current === on) return;
      turning.current = on;
      const el = field.current;
      if (on && el) tile.current = getComputedStyle(el).getPropertyValue('--control').trim();
      el?.classList.toggle('turning', on);
      if (!on && canvas.current) clearTurning(canvas.current);
      draw();
    },
    [draw],
  );
  const schedule = useCallback(() => {
    if (!frame.current) frame.current = requestAnimationFrame(draw);
  }, [draw]);
  useLayoutEffect(() => {
    const el = field.current;
    if (!el) return;
    const measure = () => {
      size.current = { width: el.clientWidth, height: el.clientHeight };
      draw();
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => {
      observer.disconnect();
      cancelAnimationFrame(frame.current);
      frame.current = 0;
    };
  }, [draw]);

  // A new map turns a little into place, so its depth shows; not under reduce motion.
  const points = map?.points;
  useEffect(() => {
    turn.current = { yaw: 0, pitch: 0 };
    // The app's own reduce-motion setting counts as much as the browser's.
    if (lensed || !points?.length || page.ui.get().reduceMotion || browserReducesMotion()) {
      schedule();
      return;
    }
    const start = performance.now();
    let id = 0;
    setTurning(true);
    const step = (now: number) => {
      const t = Math.min(1, (now - start) / 700);
      turn.current = { yaw: -0.45 * (1 - t) * (1 - t), pitch: 0 };
      if (t < 1) {
        draw();
        id = requestAnimationFrame(step);
      } else setTurning(false);
    };
    id = requestAnimationFrame(step);
    return () => {
      cancelAnimationFrame(id);
      setTurning(false);
    };
  }, [page, points, lensed, draw, schedule, setTurning]);

  // Opened, the map takes the page's keyboard from the board it covers.
  const overlay = useRef<HTMLDivElement>(null);
  const open = !!map;
  useEffect(() => {
    if (open) overlay.current?.focus({ preventScroll: true });
  }, [open]);

  const drag = useRef<{ x: number; y: number; id: number } | null>(null);
  const endTurn = () => {
    drag.current = null;
    setTurning(false);
  };
  const turnBy = (dyaw: number, dpitch: number) => {
    const t = turn.current;
    turn.current = {
      yaw: t.yaw + dyaw,
      pitch: Math.max(-MAX_PITCH, Math.min(MAX_PITCH, t.pitch + dpitch)),
    };
    schedule();
  };
  if (!map) return null;
  const lens = map.presets.find((p) => str(p.id) === map.lens);
  const chooseLens = (id: string) => {
    const p = map.presets.find((x) => str(x.id) === id);
    if (!p || p.isPCA === true) page.map.request(map.kind);
    else {
      const axes = [str(p.leftPrompt), str(p.rightPrompt), str(p.bottomPrompt), str(p.topPrompt)];
      page.map.request(map.kind, axes[2] && axes[3] ? axes : axes.slice(0, 2), id);
    }
  };
  return (
    <div
      ref={overlay}
      className="map-overlay"
      aria-label="Sonic map"
      tabIndex={-1}
      onKeyDown={(e) => {
        // The board's keys (a new note, delete, undo) would change cards no one can see; only
        // Escape goes on to the page, which closes the map.
        if (e.key !== 'Escape') e.stopPropagation();
      }}
    >
      <header>
        <h2>Sonic map</h2>
        <div className="scopes">
          {KINDS.map(([k, label]) => (
            <button
              key={k}
              className={k === map.kind ? 'on' : ''}
              onClick={() => page.map.request(k)}
            >
              {label}
            </button>
          ))}
        </div>
        {map.presets.length > 0 && (
          <select
            value={map.lens}
            onChange={(e) => chooseLens(e.target.value)}
            disabled={map.points.length === 0}
          >
            <option value="">Sound similarity</option>
            {map.presets.map((p) => (
              <option key={str(p.id)} value={str(p.id)}>
                {str(p.name, 'Lens')}
              </option>
            ))}
          </select>
        )}
        <button className="icon" title="Close" onClick={() => page.map.close()}>
          <CloseIcon />
        </button>
      </header>
      <div
        ref={field}
        className={`map-field ${lensed ? '' : 'turnable'}`}
        tabIndex={lensed ? undefined : 0}
        role={lensed ? undefined : 'group'}
        aria-label={lensed ? undefined : 'Sonic map: drag or use the arrow keys to turn it'}
        onPointerDown={(e) => {
          if (lensed || e.button !== 0 || (e.target as HTMLElement).closest('.map-point')) return;
          drag.current = { x: e.clientX, y: e.clientY, id: e.pointerId };
          setTurning(true);
          e.currentTarget.setPointerCapture(e.pointerId);
        }}
        onPointerMove={(e) => {
          const d = drag.current;
          if (!d || d.id !== e.pointerId) return;
          turnBy((e.clientX - d.x) * TURN_PER_PX, (e.clientY - d.y) * TURN_PER_PX);
          drag.current = { ...d, x: e.clientX, y: e.clientY };
        }}
        onPointerUp={endTurn}
        onPointerCancel={endTurn}
        onKeyDown={(e) => {
          if (lensed || e.target !== e.currentTarget) return;
          const by: Record<string, [number, number]> = {
            ArrowLeft: [-TURN_STEP, 0],
            ArrowRight: [TURN_STEP, 0],
            ArrowUp: [0, -TURN_STEP],
            ArrowDown: [0, TURN_STEP],
          };
          const d = by[e.key];
          if (!d) return;
          e.preventDefault();
          e.stopPropagation();
          turnBy(d[0], d[1]);
        }}
      >
        {map.loading && <div className="map-note">Listening to the board…</div>}
        {map.error && <div className="map-note error">{map.error}</div>}
        {!map.loading && !map.error && placed.length === 0 && (
          <div className="map-note">No cards of this kind to map.</div>
        )}
        {lens && map.directions && (
          <>
            <span className="axis left">{str(lens.leftLabel)}</span>
            <span className="axis right">{str(lens.rightLabel)}</span>
            <span className="axis top">{str(lens.topLabel)}</span>
            <span className="axis bottom">{str(lens.bottomLabel)}</span>
          </>
        )}
        <canvas ref={canvas} className="map-canvas" aria-hidden="true" />
        <div className="map-points">
          {placed.map((p) => {
            const src = artworkSrc(p.node.data.artworkUrl, p.node.data.musicKitId);
            return (
              <button
                key={p.id}
                ref={(el) => {
                  if (el) buttons.current.set(p.id, el);
                  else buttons.current.delete(p.id);
                }}
                className="map-point"
                title={`${str(p.node.data.title)} — ${str(p.node.data.subtitle)}`}
                aria-label={cardName(p.node)}
                onClick={() => {
                  page.map.close();
                  page.focusShape(p.id);
                }}
              >
                <Thumb src={src} round={p.node.data.kind === 'artist'} className="map-art" />
                <em>{str(p.node.data.title)}</em>
              </button>
            );
          })}
        </div>
      </div>
    </div>
  );
}
