import { useMemo } from 'react';
import { str } from '../../core/types';
import { artworkSrc } from '../art';
import { usePage, useUi } from '../context';
import { CloseIcon } from '../icons';
import { Thumb } from '../Thumb';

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

/** The sonic map: cards of one kind placed by the sound of their music, or along the axes of a lens. */
export function MapOverlay() {
  const page = usePage();
  const map = useUi((s) => s.map);
  const placed = useMemo(() => {
    if (!map) return [];
    const byId = new Map(page.nodes.map((n) => [n.id, n]));
    const pts = map.points.flatMap((p) => {
      const node = byId.get(p.id);
      if (!node) return [];
      let x = p.xyz[0] ?? 0;
      let y = p.xyz[1] ?? 0;
      if (map.directions && p.vector) {
        x = map.directions[0]?.length ? dot(p.vector, map.directions[0]) : x;
        y = map.directions[1]?.length ? dot(p.vector, map.directions[1]) : y;
      }
      return [{ id: p.id, x, y, node }];
    });
    const xs = pts.map((p) => p.x);
    const ys = pts.map((p) => p.y);
    const [x0, x1, y0, y1] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
    return pts.map((p) => ({
      ...p,
      u: x1 > x0 ? (p.x - x0) / (x1 - x0) : 0.5,
      v: y1 > y0 ? 1 - (p.y - y0) / (y1 - y0) : 0.5,
    }));
  }, [map, page]);
  if (!map) return null;
  const lens = map.presets.find((p) => str(p.id) === map.lens);
  const chooseLens = (id: string) => {
    const p = map.presets.find((x) => str(x.id) === id);
    if (!p || p.isPCA === true) page.requestMap(map.kind);
    else {
      const axes = [str(p.leftPrompt), str(p.rightPrompt), str(p.bottomPrompt), str(p.topPrompt)];
      page.requestMap(map.kind, axes[2] && axes[3] ? axes : axes.slice(0, 2), id);
    }
  };
  return (
    <div className="map-overlay" aria-label="Sonic map">
      <header>
        <h2>Sonic map</h2>
        <div className="scopes">
          {KINDS.map(([k, label]) => (
            <button
              key={k}
              className={k === map.kind ? 'on' : ''}
              onClick={() => page.requestMap(k)}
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
        <button className="icon" title="Close" onClick={() => page.closeMap()}>
          <CloseIcon />
        </button>
      </header>
      <div className="map-field">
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
        {placed.map((p) => {
          const src = artworkSrc(p.node.data.artworkUrl, p.node.data.musicKitId);
          return (
            <button
              key={p.id}
              className="map-point"
              style={{ left: `${6 + p.u * 88}%`, top: `${8 + p.v * 84}%` }}
              title={`${str(p.node.data.title)} — ${str(p.node.data.subtitle)}`}
              onClick={() => {
                page.closeMap();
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
  );
}
