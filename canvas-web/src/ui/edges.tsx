import { memo, useCallback, useRef } from 'react';
import { BaseEdge, EdgeProps, InternalNode, ReactFlowState, useStore } from '@xyflow/react';
import { useEdgeBusy } from './context';

function box(n: InternalNode) {
  const w = n.measured.width ?? (n.width as number | undefined) ?? 248;
  const h = n.measured.height ?? (n.height as number | undefined) ?? 88;
  const p = n.internals.positionAbsolute;
  return { cx: p.x + w / 2, cy: p.y + h / 2, hw: w / 2, hh: h / 2 };
}

/** Where the line from a box's centre towards a point leaves the box. */
function border(b: ReturnType<typeof box>, tx: number, ty: number) {
  const dx = tx - b.cx;
  const dy = ty - b.cy;
  if (dx === 0 && dy === 0) return { x: b.cx, y: b.cy };
  const s = Math.min(b.hw / Math.abs(dx || 1e-9), b.hh / Math.abs(dy || 1e-9));
  return { x: b.cx + dx * s, y: b.cy + dy * s };
}

const ACTION_CLASS: Record<string, string> = {
  influences: 'influence',
  legacy: 'influence',
  roots: 'roots',
  credits: 'credit',
  bridge: 'bridge',
  missing: 'missing',
  guide: 'guide',
  findSimilar: 'similar',
  attachCluster: 'cluster',
};

interface Geometry {
  path: string;
  len: number;
  mx: number;
  my: number;
}

/** The curve between two cards' borders, bowed a little to one side. */
function geometryOf(s: InternalNode, t: InternalNode): Geometry {
  const a = box(s);
  const b = box(t);
  const p0 = border(a, b.cx, b.cy);
  const p1 = border(b, a.cx, a.cy);
  const dx = p1.x - p0.x;
  const dy = p1.y - p0.y;
  const len = Math.hypot(dx, dy) || 1;
  const bend = Math.min(60, len * 0.12);
  const cx = (p0.x + p1.x) / 2 - (dy / len) * bend;
  const cy = (p0.y + p1.y) / 2 + (dx / len) * bend;
  return {
    path: `M${p0.x},${p0.y} Q${cx},${cy} ${p1.x},${p1.y}`,
    len,
    mx: 0.25 * p0.x + 0.5 * cx + 0.25 * p1.x,
    my: 0.25 * p0.y + 0.5 * cy + 0.25 * p1.y,
  };
}

/**
 * The edge's curve, from one subscription to the view's store. The renderer replaces a node's
 * record only when that node changes, so the curve is worked out again only when an end moved
 * or changed size; on every other change of the store (each frame of a pan, a drag elsewhere)
 * the selector answers the same object and the edge does not render.
 */
function useGeometry(source: string, target: string): Geometry | null {
  const memo = useRef<{ s?: InternalNode; t?: InternalNode; g: Geometry | null }>({ g: null });
  const select = useCallback(
    (state: ReactFlowState) => {
      const s = state.nodeLookup.get(source);
      const t = state.nodeLookup.get(target);
      const m = memo.current;
      if (s !== m.s || t !== m.t) {
        // A selected or renamed end is a new record with the same box: keep the same curve.
        const g = s && t ? geometryOf(s, t) : null;
        memo.current = { s, t, g: g && m.g && g.path === m.g.path ? m.g : g };
      }
      return memo.current.g;
    },
    [source, target],
  );
  return useStore(select);
}

/** A connection drawn between the card borders, with its label and the number of sources behind it. */
export const EvidenceEdge = memo(function EvidenceEdge({
  id,
  source,
  target,
  data,
  selected,
}: EdgeProps) {
  const geometry = useGeometry(source, target);
  const busy = useEdgeBusy(id);
  if (!geometry) return null;
  const { path, len, mx, my } = geometry;
  const d = (data ?? {}) as Record<string, unknown>;
  const label = typeof d.label === 'string' ? d.label : '';
  const evidence = Array.isArray(d.evidence) ? d.evidence.length : 0;
  const action = typeof d.researchAction === 'string' ? d.researchAction : '';
  const cls = `lirn-edge ${ACTION_CLASS[action] ?? ''} ${selected ? 'selected' : ''} ${busy ? 'busy' : ''}`;
  const text = label.length > 42 ? label.slice(0, 40) + '…' : label;
  const labelWidth = (text.length + (evidence > 0 ? 4 : 0)) * 6.1 + 12;
  // A label longer than its connection would only sit on the cards.
  const showLabel = (text || evidence > 0) && len > labelWidth + 24;
  return (
    <g className={cls}>
      <BaseEdge id={id} path={path} markerEnd="url(#lirn-arrow)" interactionWidth={18} />
      {showLabel && (
        // The backdrop's width is estimated from the text length: measuring each label would cost a layout per edge.
        <rect
          className="edge-label-bg"
          x={mx - labelWidth / 2}
          y={my - 8}
          width={labelWidth}
          height={16}
          rx={4}
        />
      )}
      {showLabel && (
        <text x={mx} y={my} className="edge-label" textAnchor="middle" dominantBaseline="middle">
          {text}
          {evidence > 0 && (
            <tspan className="edge-count">
              {text ? '  ' : ''}◆{evidence}
            </tspan>
          )}
        </text>
      )}
    </g>
  );
});

export const edgeTypes = { evidence: EvidenceEdge, default: EvidenceEdge };

/** Arrow heads shared by all connections. */
export const EdgeDefs = () => (
  <svg className="edge-defs" width="0" height="0" aria-hidden="true">
    <defs>
      <marker
        id="lirn-arrow"
        viewBox="0 0 10 10"
        refX="9"
        refY="5"
        markerWidth="7"
        markerHeight="7"
        orient="auto-start-reverse"
      >
        <path d="M0,0 L10,5 L0,10 z" className="arrow-head" />
      </marker>
    </defs>
  </svg>
);
