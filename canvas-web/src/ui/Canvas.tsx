import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
} from 'react';
import {
  ConnectionMode,
  Edge,
  EdgeChange,
  Node,
  NodeChange,
  ReactFlow,
  Viewport as FlowViewport,
  applyEdgeChanges,
  applyNodeChanges,
  getViewportForBounds,
  useReactFlow,
  useStoreApi,
} from '@xyflow/react';
import { applyInPlace, classifyNodeChanges } from '../core/changes';
import { CLIP_TYPE, clipText, readClip, writeClip } from '../core/clipboard';
import { boundsOf } from '../core/layout';
import { PanTrail } from '../core/panTrail';
import { nodeSize } from '../core/records';
import { SectionDrag, carry, sectionDrag, settle } from '../core/sectionDrag';
import { BoardEdge, BoardNode } from '../core/types';
import {
  ViewWindow,
  WindowState,
  nextWindow,
  visibleBox,
  windowAround,
  windowIsStale,
} from '../core/viewWindow';
import { useCardDrag, useInPlay } from './cardDrag';
import { usePage, useUi } from './context';
import { TAB_MARK, useArrowMoves, useBoardTabOrder } from './boardKeys';
import { DotGrid } from './DotGrid';
import { EdgeLabels, LineLayerContext, ParkingSettles, RestingLines, edgeTypes } from './edges';
import { LineLayer } from './lineLayer';
import { cardMenu, edgeMenu, paneMenu } from './menus';
import { nodeTypes } from './nodes';
import { usePressCapture } from './pressCapture';

const FIT = { padding: 0.18, duration: 260, maxZoom: 1.2 };
const MIN_ZOOM = 0.08;
const MAX_ZOOM = 2.5;
// The view watches these keys again whenever it is handed a new list of them, and draws its
// whole pane anew: one list for the page's life, not one per render (every frame of a drag).
const MULTI_SELECTION_KEYS = ['Meta', 'Control', 'Shift'];

function viewSize() {
  return { width: window.innerWidth, height: window.innerHeight };
}

function detailFor(zoom: number): string {
  return zoom < 0.3 ? 'zoom-far zoom-tiny' : zoom < 0.55 ? 'zoom-far' : '';
}

/** Whether a gesture's event is the pointer going down (a pan begins) or moving (it goes on). */
function isPointer(event: unknown, what: 'down' | 'move'): boolean {
  const type = (event as Event | null)?.type;
  return type === `mouse${what}` || type === (what === 'down' ? 'touchstart' : 'touchmove');
}

function isTyping(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  return !!el && (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.isContentEditable);
}

export function Canvas() {
  const page = usePage();
  const flow = useReactFlow();
  // React Flow keeps a selection listener mounted whenever its list of selection handlers
  // exists, even empty, and that listener walks every node and edge on each store update. The
  // page reports selection from its own model, so the list is taken away before the view first
  // draws, and the listener never mounts. (Nothing may use useOnSelectionChange, which needs it.)
  const store = useStoreApi();
  useState(() => store.setState({ onSelectionChangeHandlers: undefined as unknown as [] }));
  const state = useSyncExternalStore(page.model.subscribe, page.model.getState);
  const theme = useUi((s) => s.theme);
  const [lineLayer] = useState(() => new LineLayer());
  const frameDrag = useRef<SectionDrag | null>(null);

  // The window of the board handed to React Flow, rebuilt when the view nears its edge.
  const [win, setWin] = useState<ViewWindow>(() => windowAround(flow.getViewport(), viewSize()));
  const winRef = useRef(win);
  const windowState = useRef<WindowState>();
  const visibleNow = useCallback(() => visibleBox(flow.getViewport(), viewSize()), [flow]);
  const cardDrag = useCardDrag(page, lineLayer, windowState, visibleNow);
  const dragPort = cardDrag.port;
  const refreshWindow = useCallback(
    (vp: FlowViewport) => {
      const size = viewSize();
      dragPort.viewChanged(visibleBox(vp, size));
      if (!windowIsStale(winRef.current, vp, size)) return;
      winRef.current = windowAround(vp, size);
      setWin(winRef.current);
    },
    [dragPort],
  );

  // The controller reaches the viewport through this port.
  useEffect(() => {
    page.port = {
      // Worked out from the board model: React Flow holds only the window around the view.
      fitView: (ids, inset) => {
        page.viewMoved();
        const all = page.nodes;
        const wanted = ids && ids.length ? new Set(ids) : null;
        const nodes = wanted ? all.filter((n) => wanted.has(n.id)) : all;
        const size = viewSize();
        // The part of the view the nodes go into: all of it, or what the panels leave clear.
        const top = inset?.top ?? 0;
        const right = inset?.right ?? 0;
        const width = Math.max(1, size.width - right);
        const height = Math.max(1, size.height - top);
        if (wanted?.size === 1 && nodes.length === 1) {
          // One card: bring it to the middle without zooming in on it more than needed.
          const { w, h } = nodeSize(nodes[0]);
          const p = nodes[0].position;
          const zoom = Math.max(flow.getZoom(), 0.8);
          void flow.setCenter(p.x + w / 2 + right / 2 / zoom, p.y + h / 2 - top / 2 / zoom, {
            zoom,
            duration: 260,
          });
          return;
        }
        const b = boundsOf(nodes);
        if (!b) return;
        const vp = getViewportForBounds(
          { x: b.x, y: b.y, width: b.w, height: b.h },
          width,
          height,
          MIN_ZOOM,
          wanted ? 1.1 : FIT.maxZoom,
          FIT.padding,
        );
        void flow.setViewport({ ...vp, y: vp.y + top }, { duration: FIT.duration });
      },
      zoomIn: () => {
        page.viewMoved();
        void flow.zoomIn({ duration: 180 });
      },
      zoomOut: () => {
        page.viewMoved();
        void flow.zoomOut({ duration: 180 });
      },
      setViewport: (v, animate) =>
        void flow.setViewport(v, animate ? { duration: 260 } : undefined),
      getViewport: () => flow.getViewport(),
      screenToFlow: (p) => flow.screenToFlowPosition(p),
      viewCenter: () =>
        flow.screenToFlowPosition({ x: window.innerWidth / 2, y: window.innerHeight / 2 }),
      size: viewSize,
    };
    // A board loaded before the view was up opens where it should.
    if (page.model.boardId !== null) page.openBoardView();
    // A board loaded while the view had no size is fitted once it has one.
    const onResize = () => {
      page.viewResized();
      refreshWindow(flow.getViewport());
    };
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, [page, flow, refreshWindow]);

  const onNodesChange = useCallback(
    (changes: NodeChange[]) => {
      const current = page.model.getState();
      const { edit, record } = classifyNodeChanges(changes);
      // A drag frame changes a card or two of thousands: only those are looked at.
      const all = current.nodes as Node[];
      let next = (applyInPlace(changes as NodeChange<Node>[], all, applyNodeChanges) ??
        applyNodeChanges(changes as NodeChange<Node>[], all)) as BoardNode[];
      // A resized card gets its handle places worked out again for its new size.
      const resized = new Set(
        changes
          .filter((c) => c.type === 'dimensions' && c.resizing !== undefined)
          .map((c) => (c as { id: string }).id),
      );
      if (resized.size)
        next = next.map((n) => (resized.has(n.id) ? { ...n, handles: undefined } : n));
      // A dragged section carries the cards inside it.
      if (frameDrag.current) next = carry(next, frameDrag.current);
      if (edit) page.model.apply(next, current.edges, { history: record });
      else page.model.applyView(next, current.edges);
    },
    [page],
  );

  const onEdgesChange = useCallback(
    (changes: EdgeChange[]) => {
      const current = page.model.getState();
      const edit = changes.some((c) => c.type !== 'select');
      const next = applyEdgeChanges(
        changes as EdgeChange<Edge>[],
        current.edges as Edge[],
      ) as BoardEdge[];
      if (edit) page.model.apply(current.nodes, next);
      else page.model.applyView(current.nodes, next);
    },
    [page],
  );

  const canvasRef = useRef<HTMLDivElement>(null);
  const capturePress = usePressCapture(canvasRef);
  const onNodeDragStart = useCallback(
    (_: unknown, node: Node, dragged: Node[]) => {
      capturePress((pressed) => pressed.closest('.react-flow__node'));
      page.model.begin();
      // Set on the element, not through state: starting a drag should not draw the canvas again.
      canvasRef.current?.classList.add('dragging-cards');
      if (node.type === 'frame')
        frameDrag.current = sectionDrag(node as unknown as BoardNode, page.nodes);
      dragPort.start(node, dragged, frameDrag.current?.members.keys() ?? []);
    },
    [page, dragPort, capturePress],
  );
  const onNodeDragStop = useCallback(
    (_: unknown, node: Node) => {
      dragPort.stop(node);
      canvasRef.current?.classList.remove('dragging-cards');
      const fd = frameDrag.current;
      frameDrag.current = null;
      if (fd) {
        const { nodes, edges } = page.model.getState();
        const settled = settle(nodes, fd);
        if (settled !== nodes) page.model.applyView(settled, edges);
      }
      page.model.end();
    },
    [page, dragPort],
  );

  // Whether the user moves the view, shown on the board as the class "panning"; set once the view
  // moves, not as the button goes down, so a click on a label or a card still reaches it.
  const panning = useRef(false);
  // A pan by the pointer that comes back over its ground moves the view as one layer (styles/canvas.css).
  const trail = useRef<PanTrail | null>(null);
  const onMoveEnd = useCallback(
    (_: unknown, vp: FlowViewport) => {
      if (panning.current) canvasRef.current?.classList.remove('panning', 'panning-back');
      panning.current = false;
      trail.current = null;
      lineLayer.parking.keep(false);
      page.model.movingView(false);
      page.model.setViewport(vp);
    },
    [page, lineLayer],
  );
  // Only a gesture carries an event; the page's own moves do not.
  const onMoveStart = useCallback(
    (event: unknown, vp: FlowViewport) => {
      if (event) {
        page.viewMoved();
        page.model.movingView(true);
      }
      const pointer = isPointer(event, 'down');
      trail.current = pointer ? new PanTrail(vp.x, vp.y) : null;
      lineLayer.parking.keep(pointer);
    },
    [page, lineLayer],
  );
  // Level of detail by zoom; the class changes only when a threshold is crossed. Set only then:
  // setting the same value on every frame of a pan can still draw the canvas again.
  const [detail, setDetail] = useState('');
  const detailRef = useRef(detail);
  const onMove = useCallback(
    (event: unknown, vp: FlowViewport) => {
      if (event && !panning.current) {
        panning.current = true;
        canvasRef.current?.classList.add('panning');
        // From the first move on, not as the button goes down: a click stays its target's.
        if (isPointer(event, 'move'))
          capturePress((pressed) => pressed.closest('.react-flow__pane'));
      }
      // A layer is never made for the wheel: the engine keeps a layer's raster scale through a
      // zoom, and would draw the zoomed view from tiles of the old scale.
      const trailed = trail.current;
      if (trailed && isPointer(event, 'move') && trailed.move(vp.x, vp.y)) {
        canvasRef.current?.classList.add('panning-back');
        trail.current = null;
      }
      const next = detailFor(vp.zoom);
      if (next !== detailRef.current) setDetail((detailRef.current = next));
      refreshWindow(vp);
    },
    [refreshWindow, capturePress],
  );
  // A drag frame replaces the moved cards only: the window takes in what moved, not the board.
  const shown = useMemo(
    () =>
      (windowState.current = nextWindow(windowState.current, state.nodes, state.edges, win)).shown,
    [state.nodes, state.edges, win],
  );
  // The lines at rest are drawn as far as the window reaches.
  useLayoutEffect(() => lineLayer.clipTo(win.box), [lineLayer, win]);
  // The connections' labels keep clear of the cards on show.
  useLayoutEffect(() => lineLayer.labelCards(shown.nodes), [lineLayer, shown.nodes]);
  const { nodes, edges } = useInPlay(
    page,
    lineLayer,
    cardDrag.drag,
    shown,
    windowState.current!.boxes,
  );

  const openMenu = useCallback(
    (e: React.MouseEvent | MouseEvent, items: ReturnType<typeof paneMenu>) => {
      e.preventDefault();
      page.menus.open(e.clientX, e.clientY, e.clientY > window.innerHeight * 0.62, items);
    },
    [page],
  );

  const onPaneContextMenu = useCallback(
    (e: React.MouseEvent | MouseEvent) =>
      openMenu(e, paneMenu(page, flow.screenToFlowPosition({ x: e.clientX, y: e.clientY }))),
    [page, flow, openMenu],
  );
  const onNodeContextMenu = useCallback(
    (e: React.MouseEvent, node: Node) => {
      const selection = page.nodes.filter((n) => n.selected);
      if (!node.selected) page.select([node.id]);
      openMenu(
        e,
        cardMenu(
          page,
          node as unknown as BoardNode,
          node.selected ? selection : [node as unknown as BoardNode],
        ),
      );
    },
    [page, openMenu],
  );
  const onSelectionContextMenu = useCallback(
    (e: React.MouseEvent, nodes: Node[]) => {
      if (nodes[0])
        openMenu(
          e,
          cardMenu(
            page,
            nodes[0] as unknown as BoardNode,
            page.nodes.filter((n) => n.selected),
          ),
        );
    },
    [page, openMenu],
  );
  const openEdgeMenu = useCallback(
    (e: React.MouseEvent | MouseEvent, edge: BoardEdge) => {
      page.select([], edge.id);
      openMenu(e, edgeMenu(page, edge));
    },
    [page, openMenu],
  );
  const onEdgeContextMenu = useCallback(
    (e: React.MouseEvent, edge: Edge) => openEdgeMenu(e, edge as unknown as BoardEdge),
    [openEdgeMenu],
  );
  // A right-click on a connection's label opens the menu of its connection.
  const onTagMenu = useCallback(
    (e: MouseEvent, id: string) => {
      const edge = page.edges.find((x) => x.id === id);
      if (edge) openEdgeMenu(e, edge);
    },
    [page, openEdgeMenu],
  );

  const onConnect = useCallback(
    (c: { source: string; target: string }) => page.connect(c.source, c.target),
    [page],
  );

  // Tab and Shift+Tab: the cards in reading order, then the connections.
  const tabMarks = useBoardTabOrder(page, flow, canvasRef);
  // The arrow keys move the selection from the board itself too, not only from a card.
  useArrowMoves(page, canvasRef);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // A board covered by the home or Browse (made inert by the app) can still get the keys:
      // they must not change what the user cannot see.
      if (document.body.inert || isTyping(e.target)) return;
      const mod = e.ctrlKey || e.metaKey;
      const key = e.key.toLowerCase();
      if (mod && key === 'z' && !e.shiftKey) page.undo();
      else if (mod && ((key === 'z' && e.shiftKey) || key === 'y')) page.redo();
      else if (mod && key === 'a')
        page.select(page.nodes.filter((n) => n.type !== 'frame').map((n) => n.id));
      else if (mod && key === 'd' && !e.shiftKey && !e.altKey) page.duplicateSelection();
      else if (!mod && (e.key === 'Delete' || e.key === 'Backspace')) page.deleteSelection();
      else if (e.key === 'Escape') page.dismiss();
      else if (!mod && e.key === '/') page.search.open('catalog');
      else if (!mod && key === 'n' && !e.altKey) page.addNote();
      else return;
      e.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [page]);

  // Copy, Cut and Paste of cards, notes and sections, through the clipboard so that they reach
  // another board too. Text chosen on the page, and a field being typed in, keep their own.
  useEffect(() => {
    const ours = (e: ClipboardEvent) =>
      !document.body.inert &&
      !isTyping(e.target) &&
      !isTyping(document.activeElement) &&
      !!e.clipboardData;
    const take = (e: ClipboardEvent, cut: boolean) => {
      const chosen = window.getSelection();
      if (!ours(e) || (chosen && !chosen.isCollapsed)) return;
      const clip = cut ? page.cutSelection() : page.copySelection();
      if (!clip) return;
      e.clipboardData!.setData(CLIP_TYPE, writeClip(clip));
      e.clipboardData!.setData('text/plain', clipText(clip));
      e.preventDefault();
    };
    const onCopy = (e: ClipboardEvent) => take(e, false);
    const onCut = (e: ClipboardEvent) => take(e, true);
    const onPaste = (e: ClipboardEvent) => {
      if (!ours(e)) return;
      const clip = readClip(e.clipboardData!.getData(CLIP_TYPE));
      if (!clip) return;
      e.preventDefault();
      page.pasteClip(clip);
    };
    document.addEventListener('copy', onCopy);
    document.addEventListener('cut', onCut);
    document.addEventListener('paste', onPaste);
    return () => {
      document.removeEventListener('copy', onCopy);
      document.removeEventListener('cut', onCut);
      document.removeEventListener('paste', onPaste);
    };
  }, [page]);

  const proOptions = useMemo(() => ({ hideAttribution: true }), []);

  return (
    <div ref={canvasRef} className={`canvas ${detail} ${state.readable ? '' : 'read-only'}`}>
      <span ref={tabMarks.before} tabIndex={-1} style={TAB_MARK} aria-hidden="true" />
      <LineLayerContext.Provider value={lineLayer}>
        <ReactFlow
          nodes={nodes as Node[]}
          edges={edges as Edge[]}
          nodeTypes={nodeTypes}
          edgeTypes={edgeTypes}
          onNodesChange={onNodesChange}
          onEdgesChange={onEdgesChange}
          onNodeDragStart={onNodeDragStart}
          onNodeDragStop={onNodeDragStop}
          onConnect={onConnect}
          onMoveStart={onMoveStart}
          onMoveEnd={onMoveEnd}
          onMove={onMove}
          onPaneContextMenu={onPaneContextMenu}
          onNodeContextMenu={onNodeContextMenu}
          onSelectionContextMenu={onSelectionContextMenu}
          onEdgeContextMenu={onEdgeContextMenu}
          onlyRenderVisibleElements
          connectionMode={ConnectionMode.Loose}
          nodesDraggable={state.readable}
          nodesConnectable={state.readable}
          elementsSelectable
          deleteKeyCode={null}
          selectionKeyCode="Shift"
          multiSelectionKeyCode={MULTI_SELECTION_KEYS}
          minZoom={MIN_ZOOM}
          maxZoom={MAX_ZOOM}
          zoomOnDoubleClick={false}
          elevateNodesOnSelect={false}
          colorMode={theme}
          proOptions={proOptions}
        >
          <DotGrid />
          <RestingLines />
          <EdgeLabels onMenu={onTagMenu} />
          <ParkingSettles />
        </ReactFlow>
      </LineLayerContext.Provider>
      <span ref={tabMarks.after} tabIndex={-1} style={TAB_MARK} aria-hidden="true" />
    </div>
  );
}
