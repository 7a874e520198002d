// A pointer drag of cards as the canvas follows it: what the view is given meanwhile (see
// core/dragEdges) and the parked connections' way back after the drop.

import {
  MutableRefObject,
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
} from 'react';
import { Node } from '@xyflow/react';
import {
  CardDrag,
  changedCards,
  edgesInPlay,
  endsOf,
  letGo,
  nearBox,
  nearIsStale,
  placesInPlay,
  returnMore,
} from '../core/dragEdges';
import { Box } from '../core/layout';
import { PageController } from '../core/page';
import { BoardEdge, BoardNode } from '../core/types';
import { WindowState, WindowedBoard } from '../core/viewWindow';
import { LineLayer } from './lineLayer';

const NONE: ReadonlySet<string> = new Set();
/** Parked connections given back to the view a frame after the drop. */
const RETURN_STEP = 32;

export interface CardDragPort {
  /** The view began dragging `node` (and `dragged`); a dragged section carries `carried`. */
  start(node: Node, dragged: readonly Node[], carried: Iterable<string>): void;
  /** The cards were let go. */
  stop(node: Node): void;
  /**
   * The view moved or changed size and shows `visible` now: connections not drawn so far, and
   * cards not given so far, may come into sight.
   */
  viewChanged(visible: Box): void;
}

/**
 * The drag in progress, if any, and the port the view's drag handlers report to; `visible` is
 * the part of the board the view shows.
 */
export function useCardDrag(
  page: PageController,
  layer: LineLayer,
  windowState: MutableRefObject<WindowState | undefined>,
  visible: () => Box,
): { drag: CardDrag | null; port: CardDragPort } {
  const [drag, setDrag] = useState<CardDrag | null>(null);
  const current = useRef(drag);
  current.current = drag;
  const port = useMemo(
    (): CardDragPort => ({
      start(node, dragged, carried) {
        const moving = new Set([node.id, ...dragged.map((n) => n.id), ...carried]);
        for (const n of page.nodes) if (n.selected) moving.add(n.id);
        const focused = document.activeElement
          ?.closest('.react-flow__edge')
          ?.getAttribute('data-id');
        const shown = windowState.current?.shown ?? { nodes: [], edges: [] };
        setDrag({
          moving,
          start: shown.nodes,
          cards: new Map(shown.nodes.map((n) => [n.id, n])),
          kept: new Set(focused ? [focused] : []),
          records: new Set(shown.edges),
          near: nearBox(visible()),
        });
      },
      stop(node) {
        const w = windowState.current;
        const b = w?.boxes.get(node.id);
        const at = b ? { x: b.x + b.w / 2, y: b.y + b.h / 2 } : node.position;
        const parked = layer.parking.parkedNow();
        const edges = w?.shown.edges ?? [];
        const boxOf = (id: string) => w?.boxes.get(id);
        const draws = (id: string) => layer.parking.draws(id);
        setDrag((d) => d && letGo(d, parked, edges, boxOf, at, draws));
      },
      viewChanged(visible) {
        const d = current.current;
        if (!d || (d.viewMoved && !nearIsStale(d.near, visible))) return;
        setDrag((d) => {
          if (!d) return d;
          const near = nearIsStale(d.near, visible) ? nearBox(visible) : d.near;
          return d.viewMoved && near === d.near ? d : { ...d, viewMoved: true, near };
        });
      },
    }),
    [page, layer, windowState, visible],
  );
  useEffect(() => {
    if (!drag?.returning) return;
    const frame = requestAnimationFrame(() => setDrag((d) => d && returnMore(d, RETURN_STEP)));
    return () => cancelAnimationFrame(frame);
  }, [drag]);
  return { drag, port };
}

/**
 * The cards and connections the view is given: the window's, or during a drag those in play.
 * Which connections are parked is set as the list is made, before the view takes them away.
 * `boxes` are the boxes of the window's cards, a new map each time the window is made anew (not
 * when a drag frame moves cards in it).
 */
export function useInPlay(
  page: PageController,
  layer: LineLayer,
  drag: CardDrag | null,
  shown: WindowedBoard,
  boxes: ReadonlyMap<string, Box>,
): { nodes: BoardNode[]; edges: BoardEdge[] } {
  const busy = useSyncExternalStore(page.marks.subscribe, () => page.marks.get().busyEdges);
  // The cards the app changed meanwhile, gathered over the drag (its cards at the start name it).
  const start = drag?.start;
  const changedSoFar = useRef<{ start?: readonly BoardNode[]; cards: ReadonlySet<string> }>({
    cards: NONE,
  });
  const before = changedSoFar.current.start === start ? changedSoFar.current.cards : NONE;
  const changed = drag ? changedCards(drag, shown.nodes, before) : NONE;
  changedSoFar.current = { start, cards: changed };
  // Not worked out again when only the part of the board near the view moved: a connection that
  // came into play as it came into sight stays in the view until the window is made anew.
  const viewMoved = drag?.viewMoved;
  const returning = drag?.returning;
  const edges = useMemo(() => {
    if (!drag) {
      layer.parking.park(NONE);
      return shown.edges;
    }
    const draws = (id: string) => layer.parking.draws(id);
    const play = edgesInPlay(shown.edges, drag, busy, changed, draws);
    layer.parking.park(play.parked);
    return play.edges;
  }, [layer, shown.edges, start, viewMoved, returning, busy, changed]);
  // Once the cards are let go every card is given back at once: only connections cost to draw.
  const playing = !!drag && !returning;
  const ends = useMemo(() => (playing ? endsOf(edges) : null), [playing, edges]);
  // Worked out when the window, the part of the board near the view or the connections in play
  // change, not on each drag frame.
  const shownNodes = useRef(shown.nodes);
  shownNodes.current = shown.nodes;
  const near = drag?.near;
  const moving = drag?.moving;
  const places = useMemo(
    () => ends && near && moving && placesInPlay(shownNodes.current, boxes, near, moving, ends),
    [boxes, near, moving, ends],
  );
  const nodes = useMemo(
    () => (places ? places.map((i) => shown.nodes[i]) : shown.nodes),
    [places, shown.nodes],
  );
  return { nodes, edges };
}
