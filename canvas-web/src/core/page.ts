// The page's controller: owns the board, the selection it reports, the view it opens
// boards in and the edits, and holds one controller per panel. It knows nothing of React;
// the view plugs in a ViewPort.

import { BoardModel } from './board';
import { BoardClip, clipOf, placedClip } from './clipboard';
import { newId } from './ids';
import {
  Box,
  FRAME_HEAD,
  FRAME_PAD,
  boundsOf,
  boxOf,
  connection,
  findFreeSpot,
  boxesOf,
  frameNode,
  gridSpots,
  layoutGroups,
  nodeForItem,
  nodesInFrame,
} from './layout';
import { ListeningController } from './listeningPanel';
import { BoardViewFit } from './viewFit';
import { MapPanelController } from './mapPanel';
import { Marks } from './marks';
import { MenuRegistry } from './menu';
import {
  PageMessenger,
  PostFn,
  ResearchAction,
  ResultMix,
  WebCanvasCard,
  isBoardResearchAction,
} from './messages';
import { PreviewController } from './previewPanel';
import { cardOf, isCard } from './records';
import { ResultSummary, applyGeneration, applyResearchResult, reopenedRun } from './results';
import { SearchPanelController } from './searchPanel';
import { SelectionReporter } from './selection';
import { Clock, Timers, realTimers, systemClock } from './timing';
import { TracksPanelController } from './tracksPanel';
import {
  BoardEdge,
  BoardNode,
  JsonObject,
  MUSIC_SIZE,
  NOTE_SIZE,
  Viewport,
  XY,
  isObject,
  objectsIn,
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
  clock?: Clock;
}

export class PageController {
  readonly messenger: PageMessenger;
  readonly model: BoardModel;
  readonly marks = new Marks();
  readonly ui = new UiStore();
  readonly menus: MenuRegistry;
  readonly search: SearchPanelController;
  readonly tracks: TracksPanelController;
  readonly map: MapPanelController;
  readonly listening: ListeningController;
  readonly preview: PreviewController;
  port: ViewPort = nullPort;
  private readonly timers: Timers;
  private typingId: string | null = null;
  private readonly viewFit: BoardViewFit;

  constructor(opts: PageOptions) {
    this.messenger = new PageMessenger(opts.post);
    this.timers = opts.timers ?? realTimers;
    this.model = new BoardModel(
      (r) => this.messenger.snapshotChanged(r),
      opts.debounceMs ?? 400,
      this.timers,
    );
    const native = opts.nativeMenus ?? true;
    const isNative = typeof native === 'function' ? native : () => native;
    this.menus = new MenuRegistry((req) =>
      isNative() ? this.messenger.canvasMenu(req) : this.ui.set({ menu: req }),
    );
    this.viewFit = new BoardViewFit(this.model, () => this.port);
    const selection = new SelectionReporter(this.model, this.messenger, this.ui);
    this.model.subscribe(() => selection.report());
    this.search = new SearchPanelController(this.ui, this.messenger, {
      nodes: () => this.nodes,
      nodeById: (id) => this.model.nodeById(id),
      viewCenter: () => this.port.viewCenter(),
      clearArea: () => this.clearArea(),
      add: (node) => {
        this.addNodes([node]);
        this.reveal([node.id]);
      },
    });
    this.tracks = new TracksPanelController(this.ui, this.messenger);
    this.map = new MapPanelController(this.ui, this.messenger, () => this.musicCards());
    this.listening = new ListeningController(
      this.ui,
      this.marks,
      this.messenger,
      () => this.model.boardId,
      () => this.port.getViewport(),
      opts.clock ?? systemClock,
    );
    this.preview = new PreviewController(this.marks, this.ui, this.messenger);
  }

  get nodes(): BoardNode[] {
    return this.model.getState().nodes;
  }
  get edges(): BoardEdge[] {
    return this.model.getState().edges;
  }

  get editable(): boolean {
    const s = this.model.getState();
    return s.readable && s.boardId !== null;
  }

  // ---- selection -------------------------------------------------------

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
    // Set the view before the cards render, so only the cards in it are ever mounted.
    this.viewFit.openNewBoard();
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

  /** Puts the view where the board opens (see BoardViewFit). */
  openBoardView(): void {
    this.viewFit.open();
  }

  /** The view was mounted or changed size. */
  viewResized(): void {
    this.viewFit.resized();
  }

  /** The user (or a command) moved the view: a later resize keeps it where it is. */
  viewMoved(): void {
    this.viewFit.moved();
  }

  private applySeed(model: BoardModel, seed: JsonObject): void {
    const laid = layoutGroups(
      {
        zones: (Array.isArray(seed.zones) ? seed.zones : []) as never,
        items: objectsIn(seed.items),
        edges: objectsIn(seed.edges),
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
    // What is added is shown: a sonic map over the board would hide it, and it is not on the map.
    this.map.close();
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

  /**
   * A section around the selected cards, or an empty one in the middle of the view; one asked
   * for at a point (the board's own menu) goes there, whatever is selected elsewhere.
   */
  addFrame(at?: XY): void {
    if (!this.editable) return;
    const sel = at ? [] : this.nodes.filter((n) => n.selected && n.type !== 'frame');
    const held = boundsOf(sel);
    let box;
    if (held) {
      box = sectionAround(
        {
          x: held.x - FRAME_PAD,
          y: held.y - FRAME_HEAD,
          w: held.w + 2 * FRAME_PAD,
          h: held.h + FRAME_HEAD + FRAME_PAD,
        },
        this.nodes.filter((n) => n.type === 'frame'),
      );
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

  /** What Copy takes: the selection with what it holds and links (null when none). */
  copySelection(): BoardClip | null {
    return clipOf(this.nodes, this.edges);
  }

  /** Copy, then the selection goes, as one step Undo takes back. */
  cutSelection(): BoardClip | null {
    const clip = this.editable ? this.copySelection() : null;
    if (clip) this.deleteSelection();
    return clip;
  }

  /**
   * Puts a clip on the board as one step: new cards, notes, sections and connections, selected
   * and brought into view. `apart` keeps them off the records they were taken from.
   */
  pasteClip(clip: BoardClip, apart = false): void {
    if (!this.editable || clip.nodes.length === 0) return;
    const placed = placedClip(clip, this.nodes, apart);
    this.addNodes(placed.nodes, placed.edges);
    this.reveal(placed.nodes.map((n) => n.id));
  }

  /** A copy of the selection beside it, without the clipboard. */
  duplicateSelection(): void {
    const clip = this.copySelection();
    if (clip) this.pasteClip(clip, true);
  }

  undo(): void {
    this.model.undo();
  }
  redo(): void {
    this.model.redo();
  }

  /**
   * What Escape does: closes the panel on top (search, the track list, the listening panel,
   * the sonic map, in that order), then takes a past run back to the research library it was
   * opened from, and otherwise clears the selection.
   */
  dismiss(): void {
    const ui = this.ui.get();
    if (ui.search) this.search.close();
    else if (ui.tracks) this.ui.set({ tracks: null });
    else if (ui.listeningOpen) this.ui.set({ listeningOpen: false });
    else if (ui.map) this.map.close();
    else if (ui.research?.library) this.backToResearchLibrary();
    else this.select([]);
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

  focusShape(id: unknown): void {
    if (typeof id !== 'string') return;
    const node = this.model.nodeById(id);
    if (!node) return;
    // The card is shown on the board: a sonic map over it would keep it out of sight.
    this.map.close();
    this.select([id]);
    this.port.fitView([id]);
    this.marks.set({ focus: id });
    this.timers.set(() => {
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
    const lands = changed && this.editable;
    const panel = show || summary.added > 0;
    // Results are seen: a sonic map would hide what lands on the board, and the panel too.
    if (lands || panel) this.map.close();
    if (lands) {
      const fresh = new Set(summary.focusIds);
      this.edit(
        nodes.map((n) =>
          !!n.selected === fresh.has(n.id) ? n : { ...n, selected: fresh.has(n.id) },
        ),
        edges,
      );
      this.reveal(summary.focusIds, this.panelInset(true));
    }
    if (panel) this.ui.set({ research: summary });
  }

  dismissResearch(): void {
    this.ui.set({ research: null });
  }

  /** Shows a past run of the research library in the panel, which can go back to the library. */
  reopenResearchRun(row: JsonObject): void {
    const shown = this.ui.get().research;
    const library = shown?.kind === 'history' ? shown : shown?.library;
    this.ui.set({ research: reopenedRun(row, this.nodes, this.edges, library) });
  }

  /** Back from a past run to the research library it was opened from; nothing otherwise. */
  backToResearchLibrary(): void {
    const library = this.ui.get().research?.library;
    if (library) this.ui.set({ research: library });
  }

  clearResearchSelection(): void {
    this.select([]);
  }

  /** Research the page starts itself for the whole board (the app's panel asks while nothing is selected). */
  researchBoard(kind: unknown): void {
    if (!isBoardResearchAction(kind)) return;
    const cards = this.musicCards().slice(0, 24).map(cardOf);
    if (cards.length === 0) {
      this.ui.toast('Add some music to the board first.');
      return;
    }
    this.requestAction(kind, cards);
  }

  requestAction(
    action: ResearchAction,
    cards: WebCanvasCard[],
    edgeId?: string,
    mix?: ResultMix,
  ): void {
    this.messenger.requestAIAction(action, cards, edgeId, mix);
  }

  // ---- card actions used by menus and the view -------------------------

  cardsInFrame(frame: BoardNode): WebCanvasCard[] {
    return nodesInFrame(frame, this.nodes)
      .filter((n) => n.type === 'music')
      .sort((a, b) => a.position.y - b.position.y || a.position.x - b.position.x)
      .map(cardOf);
  }
}

/**
 * A new section's box, grown to take in every section whose head (where its title is drawn) it
 * would lie across: cards at the top of a section sit just below its title, and a section fitted
 * around them had its own title drawn over that one.
 */
function sectionAround(box: Box, sections: readonly BoardNode[]): Box {
  let b = box;
  for (let grown = true; grown;) {
    grown = false;
    for (const f of sections) {
      const r = boxOf(f);
      // Inside it with the room a section keeps around what it holds, below its head, the
      // section keeps its title clear of the new one.
      const within =
        r.x - FRAME_PAD >= b.x &&
        r.y - FRAME_HEAD >= b.y &&
        r.x + r.w + FRAME_PAD <= b.x + b.w &&
        r.y + r.h + FRAME_PAD <= b.y + b.h;
      const acrossHead =
        r.x < b.x + b.w && b.x < r.x + r.w && r.y < b.y + b.h && b.y < r.y + FRAME_HEAD;
      if (within || !acrossHead) continue;
      grown = true;
      const x0 = Math.min(b.x, r.x - FRAME_PAD);
      const y0 = Math.min(b.y, r.y - FRAME_HEAD);
      const x1 = Math.max(b.x + b.w, r.x + r.w + FRAME_PAD);
      const y1 = Math.max(b.y + b.h, r.y + r.h + FRAME_PAD);
      b = { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
    }
  }
  return b;
}
