import {
  MutableRefObject,
  createContext,
  memo,
  useCallback,
  useContext,
  useLayoutEffect,
  useMemo,
  useRef,
  useSyncExternalStore,
} from 'react';
import { EdgeProps, InternalNode, ReactFlowState, useStore, useStoreApi } from '@xyflow/react';
import { createPortal } from 'react-dom';
import { labelSpotOf } from '../core/labels';
import { connectionName, endsName } from '../core/names';
import { characterCount, shortened } from '../core/text';
import { useOutOfTabOrder, useWrapperName } from './a11y';
import { useEdgeBusy } from './context';
import { Box, Geometry, SELECTED_LINE_WIDTH, arrowHead, geometryOf } from './edgeGeometry';
import { DrawnFrom } from './edgeParking';
import { EdgeTag } from './edgeTags';
import { DASH_PERIOD, LineLayer } from './lineLayer';
import { piecePath, splitCurve } from './lineClip';
import { useTagHits } from './tagHits';

function box(n: InternalNode): Box {
  const w = n.measured.width ?? (n.width as number | undefined) ?? 248;
  const h = n.measured.height ?? (n.height as number | undefined) ?? 88;
  const p = n.internals.positionAbsolute;
  return { cx: p.x + w / 2, cy: p.y + h / 2, hw: w / 2, hh: h / 2 };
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

export const LineLayerContext = createContext<LineLayer | null>(null);

function useLineLayer(): LineLayer {
  const layer = useContext(LineLayerContext);
  if (!layer) throw new Error('LineLayerContext missing');
  return layer;
}

export interface Ends {
  geometry: Geometry | null;
  /** What the two ends show, for the connection's name. */
  names: string;
  /** An end is selected or being dragged: its connections are likely to move. */
  moving: boolean;
  /** An end is being dragged: the connection moves on every frame. */
  dragged: boolean;
}

const isMoving = (n: InternalNode) => !!(n.selected || n.dragging);

/** The ends' records as last seen, and what was made of them. */
export interface EndsMemo {
  s?: InternalNode;
  t?: InternalNode;
  ends: Ends;
}

const NO_ENDS: EndsMemo = { ends: { geometry: null, moving: false, dragged: false, names: '' } };

/**
 * The edge's curve, from one subscription to the view's store. The renderer replaces a node's
 * record only when that node changes, so the curve is worked out again only when an end moved
 * or changed size; on every other change of the store (each frame of a pan, a drag elsewhere)
 * the selector answers the same object and the edge does not render.
 */
function useEnds(source: string, target: string, memo: MutableRefObject<EndsMemo>): Ends {
  const select = useCallback(
    (state: ReactFlowState) => {
      const s = state.nodeLookup.get(source);
      const t = state.nodeLookup.get(target);
      const m = memo.current;
      if (s !== m.s || t !== m.t) {
        // A selected or renamed end is a new record with the same box: keep the same curve.
        const g = s && t ? geometryOf(box(s), box(t)) : null;
        const geometry =
          g && m.ends.geometry && g.path === m.ends.geometry.path ? m.ends.geometry : g;
        const moving = !!s && !!t && (isMoving(s) || isMoving(t));
        const dragged = !!s && !!t && (!!s.dragging || !!t.dragging);
        const names = endsName(s, t);
        const ends =
          geometry === m.ends.geometry &&
          moving === m.ends.moving &&
          dragged === m.ends.dragged &&
          names === m.ends.names
            ? m.ends
            : { geometry, moving, dragged, names };
        memo.current = { s, t, ends };
      }
      return memo.current.ends;
    },
    [source, target, memo],
  );
  return useStore(select);
}

/** A connection's drawing: what it was drawn from, and what was made of its ends. */
export interface Drawn {
  from: DrawnFrom;
  ends: Ends;
}

/**
 * What a connection's drawing stands for as it is taken away. Its ends' records may have been
 * replaced since it was drawn without anything of it changing (a card that came into view was
 * measured, say): it stands for those then, as what they make of it is what it drew.
 */
export function drawnFromNow(drawn: Drawn | undefined, now: EndsMemo): DrawnFrom | undefined {
  if (!drawn || now.ends !== drawn.ends) return drawn?.from;
  return { ...drawn.from, source: now.s, target: now.t };
}

/**
 * A label as shown, and how many characters it shows. Counting characters is slow next to
 * drawing a connection, and the same few labels recur across a board.
 */
const shownLabels = new Map<string, [text: string, characters: number]>();
function shownLabel(label: string): [text: string, characters: number] {
  let shown = shownLabels.get(label);
  if (!shown) {
    if (shownLabels.size >= 4096) shownLabels.clear();
    const text = shortened(label, 42, 40);
    shown = [text, characterCount(text)];
    shownLabels.set(label, shown);
  }
  return shown;
}

/** About how far each way the box around a piece of a line that follows a dragged card reaches. */
const PIECE = 200;

/**
 * A line's pieces, as many as keep the box around each within about a piece's size each way; a
 * line close to level or upright has a thin box already and stays one path.
 */
function linePieces(geometry: Geometry, kind: string): string[] | null {
  const [x0, y0, cx, cy, x1, y1] = geometry.curve;
  const w = Math.max(x0, cx, x1) - Math.min(x0, cx, x1);
  const h = Math.max(y0, cy, y1) - Math.min(y0, cy, y1);
  const count = Math.ceil(Math.sqrt(w * h) / PIECE);
  if (count < 2) return null;
  return splitCurve(geometry.curve, geometry.len / count, DASH_PERIOD[kind]).map(piecePath);
}

/**
 * Whether a connection draws the same for both props: it draws from its ends' records in the
 * view's store, not from the points the view works out for its handles, which move as soon as a
 * card that just came into view has been measured, and would draw each new connection twice.
 */
function sameDrawing(a: EdgeProps, b: EdgeProps): boolean {
  return (
    a.id === b.id &&
    a.source === b.source &&
    a.target === b.target &&
    a.data === b.data &&
    a.selected === b.selected
  );
}

/** A connection drawn between the card borders, with its label and the number of sources behind it. */
export const EvidenceEdge = memo(function EvidenceEdge({
  id,
  source,
  target,
  data,
  selected,
}: EdgeProps) {
  const endsMemo = useRef(NO_ENDS);
  const { geometry, moving, dragged, names } = useEnds(source, target, endsMemo);
  const ref = useRef<SVGPathElement>(null);
  const busy = useEdgeBusy(id);
  const layer = useLineLayer();
  const d = (data ?? {}) as Record<string, unknown>;
  const action = typeof d.researchAction === 'string' ? d.researchAction : '';
  const kind = ACTION_CLASS[action] ?? '';
  // A connection at rest is drawn by the shared paths; one that changes draws itself.
  const own = !!selected || busy || moving;
  useLayoutEffect(() => {
    if (geometry && !own)
      layer.put(id, { kind, path: geometry.path, arrow: geometry.arrow, curve: geometry.curve });
    else layer.drop(id);
  }, [layer, id, kind, geometry, own]);
  // A line that follows a dragged card is drawn in pieces. On each frame the engine draws again
  // the box around what changed: for one path that box spans both ends, and a long line across
  // the view had the board under all of it drawn anew on every frame. Pieces along the line
  // change only the boxes along it; each piece more is one more element to draw, though.
  const pieces = useMemo(
    () => (own && dragged && geometry ? linePieces(geometry, kind) : null),
    [own, dragged, geometry, kind],
  );
  const label = typeof d.label === 'string' ? d.label : '';
  useWrapperName(ref, '.react-flow__edge', connectionName(names, label));
  useOutOfTabOrder(ref, '.react-flow__edge', !!geometry);
  const evidence = Array.isArray(d.evidence) ? d.evidence.length : 0;
  const [text, characters] = shownLabel(label);
  // Labels are placed together, so that one covers neither another nor a card where it can.
  const spot = useMemo(
    () => (geometry ? labelSpotOf(id, characters, evidence, geometry.curve, geometry.len) : null),
    [id, characters, evidence, geometry],
  );
  useLayoutEffect(() => {
    if (spot) {
      layer.putLabel(spot);
      layer.tags.put({ id, w: spot.w, h: spot.h, text, evidence, selected: !!selected, own });
    } else {
      layer.dropLabel(id);
      layer.tags.drop(id);
    }
  }, [layer, id, spot, text, evidence, selected, own]);
  // What this drawing was made from: taken away by the view while nothing of it changed (it
  // left the view), its line and label stay, and it finds them in place when it comes back.
  const drawn = useRef<Drawn>();
  useLayoutEffect(() => {
    const { s, t, ends } = endsMemo.current;
    drawn.current = { from: { data, selected: !!selected, source: s, target: t }, ends };
  });
  useLayoutEffect(() => {
    layer.parking.attach(id);
    return () => layer.parking.detach(id, drawnFromNow(drawn.current, endsMemo.current));
  }, [layer, id]);
  if (!geometry) return null;
  const { path, end } = geometry;
  // No group of its own: the view's group around each connection is enough, and one element
  // less per connection is one less to style as connections come into view.
  const cls = `lirn-edge ${kind} ${selected ? 'selected' : ''} ${busy ? 'busy' : ''}`;
  return (
    <>
      {own && !pieces && <path className={`react-flow__edge-path ${cls}`} d={path} fill="none" />}
      {pieces?.map((d, i) => (
        <path key={i} className={`react-flow__edge-path ${cls}`} d={d} fill="none" />
      ))}
      {own && (
        <path
          className="arrow-head"
          d={
            selected ? arrowHead(end.x, end.y, end.ux, end.uy, SELECTED_LINE_WIDTH) : geometry.arrow
          }
        />
      )}
      {/* The unseen wide stroke that takes the pointer near the line (drawn by the stylesheet:
          each attribute of its own would be read into the path's style apart). */}
      <path ref={ref} className="react-flow__edge-interaction lirn-edge" d={path} />
    </>
  );
}, sameDrawing);

/** A connection's label, where the label board puts it. */
const Tag = memo(function Tag({ tag }: { tag: EdgeTag }) {
  const layer = useLineLayer();
  const { id, w, h, text, evidence, selected } = tag;
  const placeOf = useCallback(() => layer.labelAt(id), [layer, id]);
  const place = useSyncExternalStore(layer.subscribeLabels, placeOf);
  if (!place) return null;
  // One box that is its own backdrop, placed by its corner. A transform of its own per label
  // would give the engine one more thing to go over on every frame of a pan; a label that follows
  // a dragged card is only moved, its text is not laid out anew. The size is estimated from the
  // text length (measuring each label would cost a layout per edge), the outline half outside it.
  return (
    <div
      className={selected ? 'edge-tag selected' : 'edge-tag'}
      data-edge={id}
      style={{
        left: place.x - (w + 1) / 2,
        top: place.y - (h + 1) / 2,
        width: w + 1,
        height: h + 1,
      }}
    >
      {text}
      {evidence > 0 && (
        <span className="edge-count">
          {text ? '  ' : ''}◆{evidence}
        </span>
      )}
    </div>
  );
});

/** The labels of one of the two layers (at rest, or moving and selected). */
const TagList = memo(function TagList({ own }: { own: boolean }) {
  const layer = useLineLayer();
  const version = useCallback(() => layer.tags.version(own), [layer, own]);
  useSyncExternalStore(layer.tags.subscribe, version);
  return createPortal(
    layer.tags.list(own).map((t) => <Tag key={t.id} tag={t} />),
    layer.labelHost(own),
  );
});

export const edgeTypes = { evidence: EvidenceEdge, default: EvidenceEdge };

const viewElement = (s: ReactFlowState) => s.domNode;

/**
 * The labels, drawn into the view's moving layer after the cards, so they draw above them; a
 * click on one selects its connection, a right-click opens its menu (`onMenu`).
 */
export const EdgeLabels = memo(function EdgeLabels({
  onMenu,
}: {
  onMenu: (e: MouseEvent, id: string) => void;
}) {
  const layer = useLineLayer();
  const domNode = useStore(viewElement);
  const hosts = useMemo(() => [layer.labelHost(), layer.labelHost(true)], [layer]);
  useTagHits(hosts, onMenu);
  useLayoutEffect(() => {
    const host = domNode?.querySelector('.react-flow__viewport-portal');
    if (!host) return;
    for (const labels of hosts) if (labels.parentNode !== host) host.appendChild(labels);
  }, [hosts, domNode]);
  return (
    <>
      <TagList own={false} />
      <TagList own />
    </>
  );
});

const heldEdges = (s: ReactFlowState) => s.edges;
const heldNodes = (s: ReactFlowState) => s.nodes;

/**
 * Once the view has drawn a new list of connections or cards (it takes the lists in after the
 * page has drawn), what kept connections neither parked still, nor back, nor unchanged drew goes.
 */
export const ParkingSettles = memo(function ParkingSettles() {
  const layer = useLineLayer();
  const store = useStoreApi();
  const edges = useStore(heldEdges);
  const nodes = useStore(heldNodes);
  // Before the frame is drawn, so that nothing gone shows for a frame.
  useLayoutEffect(() => {
    const { edgeLookup, nodeLookup } = store.getState();
    layer.parking.settle((id) => {
      const e = edgeLookup.get(id);
      return (
        e && {
          data: e.data,
          selected: !!e.selected,
          source: nodeLookup.get(e.source),
          target: nodeLookup.get(e.target),
        }
      );
    });
  }, [layer, store, edges, nodes]);
  return null;
});

/** The lines of the connections at rest, under every connection's own drawing and the cards. */
export const RestingLines = memo(function RestingLines() {
  const layer = useLineLayer();
  // The view's own portal into its moving layer looks the layer up on every change of its
  // store, each frame of a pan: look it up once the view has its element instead.
  const domNode = useStore(viewElement);
  const host = useMemo(
    () => domNode?.querySelector('.react-flow__viewport-portal') ?? null,
    [domNode],
  );
  useSyncExternalStore(layer.subscribe, layer.getVersion);
  if (!host) return null;
  const { lines, arrows } = layer.paths();
  return createPortal(
    <svg className="resting-lines" aria-hidden="true">
      {lines.map(([id, kind, path]) => (
        <path key={id} className={`edge-line ${kind}`} d={path} />
      ))}
      {arrows.map(([id, path]) => (
        <path key={`head ${id}`} className="arrow-head" d={path} />
      ))}
    </svg>,
    host,
  );
});
