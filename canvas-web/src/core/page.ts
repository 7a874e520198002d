// The page's controller: owns the board, the marks and the panels, speaks the
// message contract, and offers every operation the bridge functions and the
// view need. It knows nothing of React; the view plugs in a ViewPort.

import { BoardModel, Timers } from './board';
import { newId } from './ids';
import {
  Box,
  boxOf,
  connection,
  findFreeSpot,
  boxesOf,
  frameNode,
  gridSpots,
  layoutGroups,
  nodeForItem,
  nodesInFrame,
  openingViewport,
  placeAround,
} from './layout';
import { Marks, NowPlaying } from './marks';
import { MenuRegistry } from './menu';
import { PageMessenger, PostFn, ResultMix, WebCanvasCard } from './messages';
import { cardOf, edgeSelectionOf, isCard, nodeSize } from './records';
import { ResultSummary, applyGeneration, applyResearchResult } from './results';
import {
  BoardEdge,
  BoardNode,
  JsonObject,
  MUSIC_SIZE,
  NOTE_SIZE,
  Viewport,
  XY,
  isObject,
  str,
} from './types';
import { Theme, UiStore } from './uiState';
import { visibleBox } from './viewWindow';

/** The toolbar along the top of the view and the width a side panel takes with its margins. */
const TOOLBAR_HEIGHT = 56;
const PANEL_SPAN = 364;

function contains(outer: Box, inner: Box): boolean {
  return (
    inner.x >= outer.x &&
    inner.y >= outer.y &&
    inner.x + inner.w <= outer.x + outer.w &&
    inner.y + inner.h <= outer.y + outer.h
  );
}

/** Screen space the page's own panels cover at the view's edges, in CSS pixels. */
export interface Inset {
  top: number;
  right: number;
}

/** What the view offers the controller; every method is a no-op until the view is mounted. */
export interface ViewPort {
  /** Fits the nodes (all without ids) into the view, or into the part of it inside `inset`. */
  fitView(nodeIds?: string[], inset?: Inset): void;
  zoomIn(): void;
  zoomOut(): void;
  setViewport(v: Viewport, animate: boolean): void;
  getViewport(): Viewport;
  /** Web view coordinates (CSS pixels from the top left) to board coordinates. */
  screenToFlow(p: XY): XY;
  /** The board point at the centre of the visible canvas. */
  viewCenter(): XY;
  /** The canvas size in CSS pixels. */
  size(): { width: number; height: number };
}

const nullPort: ViewPort = {
  fitView() {},
  zoomIn() {},
  zoomOut() {},
  setViewport() {},
  getViewport: () => ({ x: 0, y: 0, zoom: 1 }),
  screenToFlow: (p) => p,
  viewCenter: () => ({ x: 0, y: 0 }),
  size: () => ({ width: 0, height: 0 }),
};

export interface PageOptions {
  post: PostFn;
  /** False in a plain browser: menus are then drawn by the page itself. Asked at each menu. */
  nativeMenus?: boolean | (() => boolean);
  debounceMs?: number;
  timers?: Timers;
}

export class PageController {
  readonly messenger: PageMessenger;
  readonly model: BoardModel;
  readonly marks = new Marks();
  readonly ui = new UiStore();
  readonly menus: MenuRegistry;
  port: ViewPort = nullPort;
  private selectionKey = JSON.stringify([[], null]);
  private selectionRefs: unknown[] = [undefined, undefined];
  private seenNodes: readonly BoardNode[] = [];
  private seenEdges: readonly BoardEdge[] = [];
  /** The ends of the selected connection: their titles are part of what the selection says. */
  private selectionEnds = new Set<string>();
  private typingId: string | null = null;
  private fitPending = false;
  /** The view the page fitted the board to, while nothing else has moved it. */
  private fitted: Viewport | null = null;

  constructor(opts: PageOptions) {
    this.messenger = new PageMessenger(opts.post);
    this.model = new BoardModel(
      (r) => this.messenger.snapshotChanged(r),
      opts.debounceMs ?? 400,
      opts.timers,
    );
    const native = opts.nativeMenus ?? true;
    const isNative = typeof native === 'function' ? native : () => native;
    this.menus = new MenuRegistry((req) =>
      isNative() ? this.messenger.canvasMenu(req) : this.ui.set({ menu: req }),
    );
    this.model.subscribe(() => this.reportSelection());
  }

  get nodes(): BoardNode[] {
    return this.model.getState().nodes;
  }
  get edges(): BoardEdge[] {
    return this.model.getState().edges;
  }
  private get state() {
    return this.model.getState();
  }

  get editable(): boolean {
    const s = this.model.getState();
    return s.readable && s.boardId !== null;
  }

  // ---- selection -------------------------------------------------------

  /**
   * Whether a change of the board can change what the selection says. Records are replaced
   * only when they change, so only the replaced ones are looked at: a card dragged across a
   * board of thousands costs one comparison per record, and no selection is built.
   */
  private selectionTouched(nodes: readonly BoardNode[], edges: readonly BoardEdge[]): boolean {
    const seenNodes = this.seenNodes;
    if (nodes !== seenNodes) {
      if (nodes.length !== seenNodes.length) return true;
      for (let i = 0; i < nodes.length; i++) {
        const n = nodes[i];
        const o = seenNodes[i];
        if (n === o) continue;
        if (n.id !== o.id || !!n.selected !== !!o.selected || n.type !== o.type) return true;
        if (n.data !== o.data && (n.selected || this.selectionEnds.has(n.id))) return true;
      }
    }
    const seenEdges = this.seenEdges;
    if (edges !== seenEdges) {
      if (edges.length !== seenEdges.length) return true;
      for (let i = 0; i < edges.length; i++) {
        const e = edges[i];
        const o = seenEdges[i];
        if (e === o) continue;
        if (e.id !== o.id || !!e.selected !== !!o.selected) return true;
        if (e.selected && (e.data !== o.data || e.source !== o.source || e.target !== o.target))
          return true;
      }
    }
    return false;
  }

  private reportSelection(): void {
    const { nodes, edges } = this.model.getState();
    const touched = this.selectionTouched(nodes, edges);
    this.seenNodes = nodes;
    this.seenEdges = edges;
    if (!touched) return;
    const selected = nodes.filter((n) => n.selected && isCard(n));
    let edge: BoardEdge | undefined;
    for (const e of edges)
      if (e.selected) {
        edge = e;
        break;
      }
    // What the selection says depends on the selected records' contents, not only on
    // their ids: a card that is hydrated or renamed while selected is posted again.
    // Moving cards keeps their data objects, so most changes end at this comparison.
    const ends = edge ? nodes.filter((n) => n.id === edge!.source || n.id === edge!.target) : [];
    this.selectionEnds = new Set(ends.map((n) => n.id));
    const refs: unknown[] = [
      ...selected.map((n) => n.data),
      edge,
      edge?.data,
      ...ends.map((n) => n.data),
    ];
    if (
      refs.length === this.selectionRefs.length &&
      refs.every((r, i) => r === this.selectionRefs[i])
    )
      return;
    this.selectionRefs = refs;
    const cards = selected.map(cardOf);
    const byId = new Map(ends.map((n) => [n.id, n]));
    const edgeSelection = edge ? edgeSelectionOf(edge, byId) : undefined;
    const key = JSON.stringify([cards, edgeSelection ?? null]);
    if (key === this.selectionKey) return;
    this.selectionKey = key;
    this.messenger.selectionChanged(cards, edgeSelection);
    const wanted = edge ? edge.id : null;
    if (this.ui.get().evidenceEdgeId !== wanted) this.ui.set({ evidenceEdgeId: wanted });
  }

  selectedCards(): WebCanvasCard[] {
    return this.nodes.filter((n) => n.selected && isCard(n)).map(cardOf);
  }

  musicCards(): BoardNode[] {
    return this.nodes.filter((n) => n.type === 'music' && n.data.isPlaceholder !== true);
  }

  /** Selects exactly these nodes (and no edge), without an undo step. */
  select(ids: Iterable<string>, edgeId?: string): void {
    const set = new Set(ids);
    const nodes = this.nodes.map((n) =>
      !!n.selected === set.has(n.id) ? n : { ...n, selected: set.has(n.id) },
    );
    const edges = this.edges.map((e) =>
      !!e.selected === (e.id === edgeId) ? e : { ...e, selected: e.id === edgeId },
    );
    this.model.applyView(nodes, edges);
  }

  // ---- loading ---------------------------------------------------------

  loadBoard(boardId: unknown, document: unknown, seed: unknown): void {
    if (typeof boardId !== 'string' || boardId === '') return;
    const text = typeof document === 'string' ? document : null;
    const outcome = this.model.load(
      boardId,
      text,
      isObject(seed) ? (m) => this.applySeed(m, seed) : undefined,
    );
    if (outcome === 'kept') return;
    this.typingId = null;
    this.fitted = null;
    // Set the view before the cards render, so only the cards in it are ever mounted.
    this.openBoardView();
    this.marks.clearBoardMarks();
    this.ui.set({
      search: null,
      tracks: null,
      research: null,
      evidenceEdgeId: null,
      map: null,
      prompt: null,
      editingId: null,
      listening: {
        heard: [],
        last: '',
        remaining: [],
        views: [],
        later: this.ui.get().listening.later,
      },
    });
    if (outcome === 'unreadable')
      this.ui.toast('This board could not be read. It is shown as stored and will not be changed.');
    // A seeded board has no document yet: hand it to the app straight away.
    if (outcome === 'seeded') this.model.flush();
  }

  /**
   * Puts the view where the board opens: its saved view, else the whole board fitted into
   * the view. A view without a size yet (the window is not shown) cannot be fitted: the fit
   * waits for viewResized(), and no view is recorded for the board meanwhile.
   */
  openBoardView(): void {
    const saved = this.model.viewport;
    if (saved) {
      // The board's own view, or the one the page fitted it to (which keeps following the size).
      const own = this.fitted;
      if (!own || own.x !== saved.x || own.y !== saved.y || own.zoom !== saved.zoom)
        this.fitted = null;
      this.fitPending = false;
      this.port.setViewport(saved, false);
      return;
    }
    const size = this.port.size();
    if (!(size.width > 0 && size.height > 0)) {
      this.fitPending = true;
      return;
    }
    this.fitPending = false;
    this.fit();
  }

  private fit(): void {
    const opening = openingViewport(this.nodes, undefined, this.port.size());
    if (this.state.readable) this.model.setViewport(opening, false);
    this.port.setViewport(opening, false);
    this.fitted = opening;
  }

  /**
   * The view was mounted or changed size: a board still waiting for its opening view gets it,
   * and a board nobody has moved since it was fitted is fitted again (a window takes its real
   * size only after it is first shown).
   */
  viewResized(): void {
    if (this.model.boardId === null) return;
    if (this.fitPending) {
      this.openBoardView();
      return;
    }
    const size = this.port.size();
    if (this.fitted && size.width > 0 && size.height > 0) this.fit();
  }

  /** The user (or a command) moved the view: a later resize keeps it where it is. */
  viewMoved(): void {
    this.fitted = null;
  }

  private applySeed(model: BoardModel, seed: JsonObject): void {
    const laid = layoutGroups(
      {
        zones: (Array.isArray(seed.zones) ? seed.zones : []) as never,
        items: arr(seed.items),
        edges: arr(seed.edges),
      },
      [],
    );
    model.apply(laid.nodes, laid.edges, { history: false, userEdit: false });
  }

  // ---- edits ------------------------------------------------------------

  edit(nodes: BoardNode[], edges: BoardEdge[] = this.edges): void {
    this.model.apply(nodes, edges);
  }

  addNodes(add: BoardNode[], addEdges: BoardEdge[] = [], select = true): void {
    if (!this.editable || add.length === 0) return;
    const base = select
      ? this.nodes.map((n) => (n.selected ? { ...n, selected: false } : n))
      : this.nodes;
    const fresh = add.map((n) => (select ? { ...n, selected: true } : n));
    // Frames go first so they draw beneath the cards.
    const frames = fresh.filter((n) => n.type === 'frame');
    const others = fresh.filter((n) => n.type !== 'frame');
    this.edit([...frames, ...base, ...others], [...this.edges, ...addEdges]);
  }

  /** Adds a music item of the app at a web view point, or near the view's centre. */
  addMusicItem(item: unknown, x?: unknown, y?: unknown): void {
    this.addMusicItems([item], x, y);
  }

  /**
   * Adds music items dropped together at a web view point (or near the view's centre) as one
   * edit, so one undo takes the whole drop back. The first lands where it was dropped, a few
   * others below it and many in a grid from there, each where it covers no other card.
   */
  addMusicItems(items: unknown, x?: unknown, y?: unknown): void {
    if (!Array.isArray(items) || !this.editable) return;
    const wanted = items.filter(isObject);
    if (wanted.length === 0) return;
    let start: XY;
    const dropped =
      typeof x === 'number' && typeof y === 'number' && Number.isFinite(x) && Number.isFinite(y);
    if (dropped) {
      const p = this.port.screenToFlow({ x, y });
      start = { x: p.x - 24, y: p.y - 20 };
    } else {
      const c = this.port.viewCenter();
      start = { x: c.x - 124, y: c.y - 44 };
    }
    // An item that becomes a note is taller than a card: its cell is made big enough for it.
    const cell = wanted.some((i) => i.kind === 'note')
      ? {
          width: Math.max(MUSIC_SIZE.width, NOTE_SIZE.width),
          height: Math.max(MUSIC_SIZE.height, NOTE_SIZE.height),
        }
      : MUSIC_SIZE;
    // Dropped at a point, they go where they were dropped; added from elsewhere (the palette),
    // they go into free space in view, and the view follows them when there is none.
    const within = dropped ? undefined : this.clearArea(this.panelInset());
    const spots = gridSpots(boxesOf(this.nodes), start, wanted.length, cell, within);
    const added = wanted.map((item, n) =>
      nodeForItem(item, { x: Math.round(spots[n].x), y: Math.round(spots[n].y) }),
    );
    this.addNodes(added);
    if (!dropped) this.reveal(added.map((n) => n.id));
  }

  addNote(at?: XY): void {
    if (!this.editable) return;
    const c = at ?? this.port.viewCenter();
    const p = findFreeSpot(
      boxesOf(this.nodes),
      { x: c.x - NOTE_SIZE.width / 2, y: c.y - NOTE_SIZE.height / 2 },
      NOTE_SIZE,
    );
    const node: BoardNode = {
      id: newId('note'),
      type: 'note',
      position: { x: Math.round(p.x), y: Math.round(p.y) },
      width: NOTE_SIZE.width,
      height: NOTE_SIZE.height,
      data: { text: '' },
    };
    this.addNodes([node]);
    this.ui.set({ editingId: node.id });
  }

  /** A section around the selected cards, or an empty one in the middle of the view. */
  addFrame(at?: XY): void {
    if (!this.editable) return;
    const sel = this.nodes.filter((n) => n.selected && n.type !== 'frame');
    let box;
    if (sel.length > 0) {
      let x0 = Infinity,
        y0 = Infinity,
        x1 = -Infinity,
        y1 = -Infinity;
      for (const n of sel) {
        const { w, h } = nodeSize(n);
        x0 = Math.min(x0, n.position.x);
        y0 = Math.min(y0, n.position.y);
        x1 = Math.max(x1, n.position.x + w);
        y1 = Math.max(y1, n.position.y + h);
      }
      box = { x: x0 - 28, y: y0 - 52, w: x1 - x0 + 56, h: y1 - y0 + 80 };
    } else {
      const c = at ?? this.port.viewCenter();
      box = { x: c.x - 240, y: c.y - 160, w: 480, h: 320 };
    }
    const frame = frameNode('Section', '', box);
    this.addNodes([frame]);
    this.ui.set({ editingId: frame.id });
  }

  updateData(id: string, patch: JsonObject, opts?: { history?: boolean }): void {
    if (!this.editable) return;
    let changed = false;
    const nodes = this.nodes.map((n) => {
      if (n.id !== id) return n;
      changed = true;
      return { ...n, data: { ...n.data, ...patch } };
    });
    if (changed) this.model.apply(nodes, this.edges, { history: opts?.history ?? true });
  }

  /**
   * Text typed into a card's editor goes into the board as it is typed, so a pulled or
   * debounced document always holds it; one editing session is one undo step.
   */
  typeText(id: string, patch: JsonObject): void {
    const first = this.typingId !== id;
    this.typingId = id;
    this.updateData(id, patch, { history: first });
  }

  /** Ends the editing session of typeText(). */
  endTyping(): void {
    this.typingId = null;
  }

  updateEdgeData(id: string, patch: JsonObject): void {
    if (!this.editable) return;
    const edges = this.edges.map((e) =>
      e.id === id ? { ...e, data: { ...(e.data ?? {}), ...patch } } : e,
    );
    this.model.apply(this.nodes, edges);
  }

  connect(source: string, target: string): void {
    if (!this.editable || source === target) return;
    if (this.edges.some((e) => e.source === source && e.target === target)) return;
    this.edit(this.nodes, [...this.edges, connection(source, target, {})]);
  }

  deleteIds(ids: Iterable<string>, edgeIds: Iterable<string> = []): void {
    if (!this.editable) return;
    const gone = new Set(ids);
    const goneEdges = new Set(edgeIds);
    const nodes = this.nodes.filter((n) => !gone.has(n.id));
    const edges = this.edges.filter(
      (e) => !goneEdges.has(e.id) && !gone.has(e.source) && !gone.has(e.target),
    );
    if (nodes.length === this.nodes.length && edges.length === this.edges.length) return;
    this.edit(nodes, edges);
  }

  deleteSelection(): void {
    this.deleteIds(
      this.nodes.filter((n) => n.selected).map((n) => n.id),
      this.edges.filter((e) => e.selected).map((e) => e.id),
    );
  }

  undo(): void {
    this.model.undo();
  }
  redo(): void {
    this.model.redo();
  }

  // ---- app functions ------------------------------------------------------

  setTheme(theme: unknown): void {
    const t: Theme = theme === 'dark' ? 'dark' : 'light';
    if (this.ui.get().theme !== t) this.ui.set({ theme: t });
  }

  hydrateCards(entries: unknown): void {
    if (!Array.isArray(entries)) return;
    const byId = new Map<string, JsonObject>();
    for (const e of entries)
      if (
        isObject(e) &&
        typeof e.shapeId === 'string' &&
        typeof e.musicKitId === 'string' &&
        e.musicKitId
      )
        byId.set(e.shapeId, e);
    if (byId.size === 0 || !this.nodes.some((n) => byId.has(n.id))) return;
    this.model.patchEverywhere((n) => {
      const e = byId.get(n.id);
      if (!e || n.type !== 'music' || str(n.data.musicKitId) !== '') return n;
      const data: JsonObject = { ...n.data, musicKitId: e.musicKitId };
      if (typeof e.artworkUrl === 'string') data.artworkUrl = e.artworkUrl;
      if (Number.isInteger(e.releaseYear)) data.releaseYear = e.releaseYear;
      if (typeof e.durationSeconds === 'number' && Number.isFinite(e.durationSeconds))
        data.durationSeconds = e.durationSeconds;
      return { ...n, data };
    });
  }

  setNowPlaying(state: unknown): void {
    if (!isObject(state)) return;
    const np: NowPlaying = {
      isPlaying: state.isPlaying === true,
      isBuffering: state.isBuffering === true,
    };
    for (const k of ['shapeId', 'musicKitId', 'title', 'subtitle', 'albumTitle'] as const)
      if (typeof state[k] === 'string') np[k] = state[k] as string;
    this.marks.set({ nowPlaying: np });
  }

  listeningState(state: unknown): void {
    if (!isObject(state) || state.board !== this.model.boardId) return;
    const h = isObject(state.history) ? state.history : {};
    const heard = Array.isArray(h.heard)
      ? h.heard.filter((x): x is string => typeof x === 'string')
      : [];
    const last = str(h.last);
    this.ui.set({
      listening: {
        heard,
        last,
        remaining: arr(h.remaining),
        views: arr(state.views),
        later: arr(state.later),
      },
    });
    this.marks.set({ heard: new Set(heard), lastHeard: last });
  }

  /** Sends the page's saved views and listen-later list; the app keeps them only as plain property lists. */
  saveListening(views: JsonObject[], later: JsonObject[]): void {
    const board = this.model.boardId;
    if (!board) return;
    this.ui.set({ listening: { ...this.ui.get().listening, views, later } });
    this.messenger.saveListening(board, views, later);
  }

  previewStatus(shapeId: unknown, state: unknown): void {
    if (typeof shapeId !== 'string' || typeof state !== 'string') return;
    this.marks.setPreview(shapeId, state);
    if (state === 'busy') this.ui.toast('Previews pause while Apple Music is playing.');
    else if (state === 'unavailable') this.ui.toast('No preview is available for this card.');
  }

  startPreview(card: WebCanvasCard): void {
    const playing = this.marks.get().preview;
    for (const id of playing.keys()) if (id !== card.shapeId) this.marks.setPreview(id, 'stopped');
    this.marks.setPreview(card.shapeId, 'loading');
    this.messenger.preview(card);
  }

  stopPreview(shapeId: string): void {
    this.marks.setPreview(shapeId, 'stopped');
    this.messenger.stopPreview();
  }

  focusShape(id: unknown): void {
    if (typeof id !== 'string') return;
    const node = this.model.nodeById(id);
    if (!node) return;
    this.select([id]);
    this.port.fitView([id]);
    this.marks.set({ focus: id });
    setTimeout(() => {
      if (this.marks.get().focus === id) this.marks.set({ focus: '' });
    }, 1600);
  }

  /**
   * The part of the board in view that the panels leave clear (the research panel on the
   * right, and the evidence panel beside it while it shows, the toolbar on top), in board
   * coordinates; undefined while the view has no size.
   */
  clearArea(inset = this.panelInset()): Box | undefined {
    const size = this.port.size();
    if (!(size.width > 0 && size.height > 0)) return undefined;
    const v = visibleBox(this.port.getViewport(), {
      width: Math.max(1, size.width - inset.right),
      height: Math.max(1, size.height - inset.top),
    });
    const zoom = this.port.getViewport().zoom;
    return { x: v.x, y: v.y + inset.top / zoom, w: v.w, h: v.h };
  }

  /** What the page's panels cover: those open, and with `withResult` the result panel that will show. */
  private panelInset(withResult = false): Inset {
    const ui = this.ui.get();
    const panels = (withResult || ui.research ? 1 : 0) + (ui.evidenceEdgeId !== null ? 1 : 0);
    return { top: TOOLBAR_HEIGHT, right: panels * PANEL_SPAN };
  }

  /** Brings new cards into the clear part of the view when they are not all in it already. */
  private reveal(ids: string[], inset = this.panelInset()): void {
    if (ids.length === 0) return;
    const area = this.clearArea(inset);
    const wanted = new Set(ids);
    const all = this.nodes.filter((n) => wanted.has(n.id));
    if (area && all.every((n) => contains(area, boxOf(n)))) return;
    this.port.fitView(ids, inset);
  }

  applyAIGeneration(payload: unknown): void {
    if (!isObject(payload)) return;
    const change = applyGeneration(
      payload,
      this.nodes,
      this.edges,
      this.clearArea(this.panelInset(true)),
    );
    if (change) this.applyChange(change.nodes, change.edges, change.summary, false);
  }

  researchResult(payload: unknown): void {
    if (!isObject(payload)) return;
    const change = applyResearchResult(
      payload,
      this.nodes,
      this.edges,
      this.clearArea(this.panelInset(true)),
    );
    this.applyChange(change.nodes, change.edges, change.summary, true);
  }

  private applyChange(
    nodes: BoardNode[],
    edges: BoardEdge[],
    summary: ResultSummary,
    show: boolean,
  ): void {
    const same = <T>(a: readonly T[], b: readonly T[]) =>
      a.length === b.length && a.every((x, i) => x === b[i]);
    const changed = !same(nodes, this.nodes) || !same(edges, this.edges);
    if (changed && this.editable) {
      const fresh = new Set(summary.focusIds);
      this.edit(
        nodes.map((n) =>
          !!n.selected === fresh.has(n.id) ? n : { ...n, selected: fresh.has(n.id) },
        ),
        edges,
      );
      this.reveal(summary.focusIds, this.panelInset(true));
    }
    if (show || summary.added > 0) this.ui.set({ research: summary });
  }

  dismissResearch(): void {
    this.ui.set({ research: null });
  }

  clearResearchSelection(): void {
    this.select([]);
  }

  /** Research the page starts itself for the whole board (the app's panel asks while nothing is selected). */
  researchBoard(kind: unknown): void {
    if (kind !== 'missing' && kind !== 'liner') return;
    const cards = this.musicCards().slice(0, 24).map(cardOf);
    if (cards.length === 0) {
      this.ui.toast('Add some music to the board first.');
      return;
    }
    this.requestAction(kind, cards);
  }

  requestAction(action: string, cards: WebCanvasCard[], edgeId?: string, mix?: ResultMix): void {
    this.messenger.requestAIAction(action, cards, edgeId, mix);
  }

  receiveSearchResults(list: unknown, localFirst: unknown, catalogFailed: unknown): void {
    const search = this.ui.get().search;
    if (!search || search.mode === 'board') return;
    const results = arr(list);
    this.ui.set({
      search: {
        ...search,
        results,
        localFirst: localFirst === true,
        catalogFailed: catalogFailed === true,
        loading: localFirst === true,
      },
    });
  }

  receiveCardTracks(payload: unknown): void {
    if (!isObject(payload)) return;
    const tracks = this.ui.get().tracks;
    if (!tracks || tracks.shapeId !== payload.shapeId) return;
    this.ui.set({ tracks: { ...tracks, tracks: arr(payload.tracks), loading: false } });
  }

  openTracks(node: BoardNode): void {
    const card = cardOf(node);
    this.ui.set({ tracks: { shapeId: node.id, title: card.title, tracks: [], loading: true } });
    this.messenger.fetchCardTracks(card);
  }

  openSearch(mode: 'board' | 'catalog', at?: XY): void {
    this.ui.set({
      search: {
        mode,
        query: '',
        scope: 'All',
        results: [],
        localFirst: false,
        catalogFailed: false,
        loading: mode === 'catalog',
        at,
      },
    });
    if (mode === 'catalog') this.messenger.fetchQuickInsertDefaults('All');
  }

  openSuggestions(node: BoardNode): void {
    const card = cardOf(node);
    this.ui.set({
      search: {
        mode: 'suggest',
        query: '',
        scope: 'All',
        results: [],
        localFirst: false,
        catalogFailed: false,
        loading: true,
        forShapeId: node.id,
        forTitle: card.title,
      },
    });
    this.messenger.fetchContextualSuggestions(card);
  }

  /** The query typed into the catalog search (the view debounces it). */
  searchCatalog(query: string, scope: string): void {
    const search = this.ui.get().search;
    if (!search) return;
    this.ui.set({
      search: {
        ...search,
        query,
        scope,
        mode:
          search.mode === 'suggest' && !query
            ? 'suggest'
            : search.mode === 'board'
              ? 'board'
              : 'catalog',
        loading: search.mode !== 'board',
      },
    });
    if (search.mode === 'board') return;
    if (query.trim() === '') this.messenger.fetchQuickInsertDefaults(scope);
    else this.messenger.searchCatalog(query, scope);
  }

  closeSearch(): void {
    const search = this.ui.get().search;
    if (!search) return;
    if (search.mode !== 'board') this.messenger.cancelQuickSearch();
    this.ui.set({ search: null });
  }

  /** Puts a search result on the board: next to the card it was suggested for, or where the search was opened. */
  addSearchResult(item: JsonObject): void {
    const search = this.ui.get().search;
    const anchor = search?.forShapeId ? this.model.nodeById(search.forShapeId) : undefined;
    const within = this.clearArea(this.panelInset());
    let p: XY;
    if (anchor) p = placeAround(anchor, 1, boxesOf(this.nodes), within)[0];
    else {
      const c = search?.at ?? this.port.viewCenter();
      p = findFreeSpot(
        boxesOf(this.nodes),
        { x: c.x - 124, y: c.y - 44 },
        MUSIC_SIZE,
        undefined,
        within,
      );
    }
    const withArt = { ...item };
    if (
      typeof withArt.artworkUrl !== 'string' &&
      typeof item.musicKitId === 'string' &&
      item.musicKitId
    )
      withArt.artworkUrl = `lirn-art://item/${item.musicKitId}`;
    const node = nodeForItem(withArt, { x: Math.round(p.x), y: Math.round(p.y) });
    this.addNodes([node]);
    this.reveal([node.id]);
  }

  toggleMap(presets: unknown): void {
    if (this.ui.get().map) {
      this.closeMap();
      return;
    }
    const cards = this.musicCards();
    const counts = new Map<string, number>();
    for (const n of cards) counts.set(str(n.data.kind), (counts.get(str(n.data.kind)) ?? 0) + 1);
    let kind = 'album';
    let best = 0;
    for (const [k, c] of counts) if (c > best) [kind, best] = [k, c];
    this.ui.set({
      map: {
        presets: arr(presets),
        kind,
        requestId: '',
        loading: false,
        error: '',
        points: [],
        lens: '',
        directions: null,
      },
    });
    this.messenger.mapVisible(true);
    this.requestMap(kind);
  }

  requestMap(kind: string, axes: string[] = [], lens = ''): void {
    const map = this.ui.get().map;
    if (!map) return;
    const id = newId('map');
    const ids = this.musicCards()
      .filter((n) => n.data.kind === kind)
      .map((n) => n.id);
    this.ui.set({
      map: {
        ...map,
        kind,
        requestId: id,
        loading: true,
        error: '',
        lens,
        directions: axes.length ? map.directions : null,
      },
    });
    this.messenger.mapRequest({ id, kind, axes, ids });
  }

  closeMap(): void {
    if (!this.ui.get().map) return;
    this.ui.set({ map: null });
    this.messenger.mapVisible(false);
  }

  mapResult(reply: unknown): void {
    const map = this.ui.get().map;
    if (!map || !isObject(reply) || reply.id !== map.requestId) return;
    if (typeof reply.error === 'string') {
      this.ui.set({ map: { ...map, loading: false, error: reply.error } });
    } else if (Array.isArray(reply.points)) {
      const points = reply.points.filter(isObject).flatMap((p) => {
        if (typeof p.id !== 'string' || !Array.isArray(p.xyz)) return [];
        const xyz = p.xyz.map((v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0));
        return [
          {
            id: p.id,
            xyz,
            vector: typeof p.vector === 'string' ? decodeVector(p.vector) : undefined,
          },
        ];
      });
      this.ui.set({ map: { ...map, loading: false, points, lens: '', directions: null } });
    } else if (Array.isArray(reply.directions)) {
      const directions = reply.directions.map((d) =>
        Array.isArray(d) ? d.map((v) => (typeof v === 'number' ? v : 0)) : [],
      );
      this.ui.set({ map: { ...map, loading: false, directions } });
    }
  }

  openListening(): void {
    this.ui.set({ listeningOpen: true });
  }

  openBoardSearch(): void {
    this.openSearch('board');
  }

  // ---- card actions used by menus and the view -------------------------

  cardsInFrame(frame: BoardNode): WebCanvasCard[] {
    return nodesInFrame(frame, this.nodes)
      .filter((n) => n.type === 'music')
      .sort((a, b) => a.position.y - b.position.y || a.position.x - b.position.x)
      .map(cardOf);
  }

  addToListenLater(node: BoardNode): void {
    const card = cardOf(node);
    const l = this.ui.get().listening;
    if (l.later.some((e) => e.shapeId === card.shapeId && e.board === this.model.boardId)) return;
    const entry: JsonObject = {
      shapeId: card.shapeId,
      musicKitId: card.musicKitId,
      kind: card.kind,
      title: card.title,
      subtitle: card.subtitle,
      board: this.model.boardId ?? '',
      added: new Date().toISOString(),
    };
    if (card.artworkUrl) entry.artworkUrl = card.artworkUrl;
    this.saveListening(l.views, [...l.later, entry]);
    this.ui.toast(`“${card.title}” is on your Listen Later list.`);
  }

  saveView(name: string): void {
    const vp = this.port.getViewport();
    const l = this.ui.get().listening;
    const view: JsonObject = {
      id: newId('view'),
      name,
      x: vp.x,
      y: vp.y,
      zoom: vp.zoom,
      created: new Date().toISOString(),
    };
    this.saveListening([...l.views, view], l.later);
  }
}

function arr(v: unknown): JsonObject[] {
  return Array.isArray(v) ? v.filter(isObject) : [];
}

/** A vector sent as base64 of little-endian 32-bit floats. */
export function decodeVector(b64: string): Float32Array | undefined {
  try {
    const bin = atob(b64);
    const n = Math.floor(bin.length / 4);
    const view = new DataView(new ArrayBuffer(n * 4));
    for (let i = 0; i < n * 4; i++) view.setUint8(i, bin.charCodeAt(i));
    const out = new Float32Array(n);
    for (let i = 0; i < n; i++) out[i] = view.getFloat32(i * 4, true);
    return out;
  } catch {
    return undefined;
  }
}
