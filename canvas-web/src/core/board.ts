// The board the page shows: its nodes and edges, the page's undo history, and
// the bookkeeping of what the app has not been told yet.
//
// Reporting rules: an edit schedules a "snapshotChanged" after a short quiet
// time; moving the view alone is reported after a longer quiet time (as no
// edit), so a board opens again where it was left, also after a crash.

import {
  BoardContent,
  DOCUMENT_VERSION,
  countItems,
  emptyContent,
  readBoardDocument,
  writeBoardDocument,
} from './document';
import { replacedPlaces } from './changes';
import { UndoHistory } from './history';
import { withViewHints } from './records';
import { SnapshotReport } from './messages';
import { Timers, realTimers } from './timing';
import { BoardEdge, BoardNode, Viewport } from './types';

export interface BoardState {
  boardId: string | null;
  /** False when the stored document could not be read: the board is then shown read-only and never reported. */
  readable: boolean;
  error?: string;
  nodes: BoardNode[];
  edges: BoardEdge[];
  /** Bumped whenever the board is replaced by a load, so the view can refit. */
  loadCount: number;
  canUndo: boolean;
  canRedo: boolean;
}

interface Shape {
  nodes: BoardNode[];
  edges: BoardEdge[];
}

export interface EditOptions {
  /** Recorded in the undo history (default true). */
  history?: boolean;
  /** Counts as the user's change of the board (default true). */
  userEdit?: boolean;
}

/** How much longer than an edit a moved view waits before it is reported. */
const VIEW_QUIET_FACTOR = 4;
/** How many boards left for another keep their undo steps for when they are shown again. */
const SHELVED_HISTORIES = 8;

export type LoadOutcome = 'loaded' | 'seeded' | 'empty' | 'unreadable' | 'kept';

function hinted(nodes: BoardNode[], held: readonly BoardNode[]): BoardNode[] {
  // Most calls carry nodes that already have their hints: keep the same array then. A node
  // still held has them (what is held was hinted), and comparing records is cheaper than
  // reading a field of each: a drag frame on a board of thousands changes one or two.
  const has = (n: BoardNode, i: number) => n === held[i] || !!n.handles;
  const replaced = replacedPlaces(nodes, held);
  const hintedAll = replaced ? replaced.every((i) => has(nodes[i], i)) : nodes.every(has);
  return hintedAll ? nodes : nodes.map(withViewHints);
}

export class BoardModel {
  private state: BoardState = {
    boardId: null,
    readable: true,
    nodes: [],
    edges: [],
    loadCount: 0,
    canUndo: false,
    canRedo: false,
  };
  private carried: Omit<BoardContent, 'nodes' | 'edges'> = emptyContent();
  private history = new UndoHistory<Shape>();
  /** The undo steps of boards shown before, each with the document it was left as. */
  private shelved = new Map<string, { left: string; history: UndoHistory<Shape> }>();
  /** The document the board was loaded from. */
  private loadedText: string | null = null;
  private listeners = new Set<() => void>();
  private inTransaction = false;
  private transactionRecorded = false;
  private timer: unknown = null;

  /** Content changed and not yet posted. */
  private pendingContent = false;
  /** Only the view moved since the last report. */
  private pendingView = false;
  /** The user is moving the view. */
  private viewMoving = false;
  /** Anything changed since the board was loaded. */
  private changedSinceLoad = false;
  /** The user changed the board since it was loaded. */
  private editedSinceLoad = false;
  /** The last document handed to the app for this board; the app confirms it by loading it back. */
  private lastPosted: string | null = null;

  constructor(
    private readonly report: (r: SnapshotReport) => void,
    private readonly debounceMs = 400,
    private readonly timers: Timers = realTimers,
  ) {}

  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  getState = (): BoardState => this.state;

  private set(patch: Partial<BoardState>): void {
    this.state = {
      ...this.state,
      ...patch,
      canUndo: this.history.canUndo,
      canRedo: this.history.canRedo,
    };
    for (const l of this.listeners) l();
  }

  get boardId(): string | null {
    return this.state.boardId;
  }
  get viewport(): Viewport | undefined {
    return this.carried.viewport;
  }

  /**
   * Shows another board. Whatever the page holds for the board it leaves is
   * reported first, under that board's id, so switching tabs never drops edits.
   */
  load(
    boardId: string,
    documentText: string | null,
    seed?: (model: BoardModel) => void,
  ): LoadOutcome {
    const leaving = this.state.boardId;
    if (leaving !== null && leaving === boardId && this.state.readable) {
      // The app hands back what it stored. While we hold edits it has not been sent, or it
      // hands back something else than what we last posted (that post is not stored yet),
      // what it has is older than what we hold: keep ours and post it again.
      const unconfirmed = this.lastPosted !== null && documentText !== this.lastPosted;
      if (this.pendingContent || unconfirmed) {
        if (!this.pendingContent) this.pendingContent = true;
        this.flush();
        return 'kept';
      }
    }
    this.flush();
    this.cancelTimer();
    // The board shown goes on the shelf too when it is the one loaded again (its last tab was
    // closed and it is opened anew): it gets its steps back if it comes back as it was left.
    if (leaving !== null && this.state.readable) this.shelve(leaving);
    this.history = this.unshelve(boardId, documentText);
    this.pendingContent = this.pendingView = false;
    this.changedSinceLoad = this.editedSinceLoad = false;
    this.lastPosted = null;
    this.inTransaction = this.transactionRecorded = false;

    let content = emptyContent();
    let outcome: LoadOutcome = 'empty';
    let readable = true;
    let error: string | undefined;
    if (documentText !== null) {
      const read = readBoardDocument(documentText);
      if (read.ok) {
        content = read.content;
        outcome = 'loaded';
      } else {
        readable = false;
        error = read.error;
        outcome = 'unreadable';
      }
    }
    this.loadedText = readable ? documentText : null;
    const { nodes: read, edges, ...carried } = content;
    const nodes = read.map(withViewHints);
    this.carried = carried;
    this.set({ boardId, readable, error, nodes, edges, loadCount: this.state.loadCount + 1 });
    if (outcome === 'empty' && seed) {
      seed(this);
      this.history.clear();
      this.set({});
      if (this.state.nodes.length > 0) outcome = 'seeded';
    }
    return outcome;
  }

  /**
   * Keeps the undo steps of the board being left, with the document that holds what it shows
   * now: the last one posted, or the one it was loaded from when nothing was.
   */
  private shelve(boardId: string): void {
    const left = this.lastPosted ?? this.loadedText;
    this.shelved.delete(boardId);
    if (left === null || !(this.history.canUndo || this.history.canRedo)) return;
    this.shelved.set(boardId, { left, history: this.history });
    const oldest = this.shelved.keys().next().value;
    if (this.shelved.size > SHELVED_HISTORIES && oldest !== undefined) this.shelved.delete(oldest);
  }

  /**
   * The undo steps a board had when it was left, when it comes back as it was left; a board
   * whose document changed meanwhile (stored by another way, or its last post not stored)
   * starts without any, as its steps would lead to states it never had.
   */
  private unshelve(boardId: string, documentText: string | null): UndoHistory<Shape> {
    const kept = this.shelved.get(boardId);
    this.shelved.delete(boardId);
    return kept && documentText === kept.left ? kept.history : new UndoHistory<Shape>();
  }

  /** Forgets the board without reporting (used when the app closes the page's board). */
  private cancelTimer(): void {
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = null;
  }

  /** Replaces the drawn content as the result of a change. */
  apply(nodes: BoardNode[], edges: BoardEdge[], opts: EditOptions = {}): void {
    if (!this.state.readable || this.state.boardId === null) return;
    const history = opts.history ?? true;
    if (history && !(this.inTransaction && this.transactionRecorded)) {
      this.history.record({ nodes: this.state.nodes, edges: this.state.edges });
      if (this.inTransaction) this.transactionRecorded = true;
    }
    this.set({ nodes: hinted(nodes, this.state.nodes), edges });
    this.contentChanged(opts.userEdit ?? true);
  }

  /** View-only changes (selection, measured sizes): no history, nothing to report. */
  applyView(nodes: BoardNode[], edges: BoardEdge[]): void {
    this.set({ nodes: hinted(nodes, this.state.nodes), edges });
  }

  /** Groups the edits of one gesture (a drag, a resize) into one undo step. */
  begin(): void {
    this.inTransaction = true;
    this.transactionRecorded = false;
  }
  end(): void {
    this.inTransaction = false;
    this.transactionRecorded = false;
  }

  undo(): boolean {
    const prev = this.history.undo({ nodes: this.state.nodes, edges: this.state.edges });
    if (!prev) return false;
    this.set(prev);
    this.contentChanged(true);
    return true;
  }

  redo(): boolean {
    const next = this.history.redo({ nodes: this.state.nodes, edges: this.state.edges });
    if (!next) return false;
    this.set(next);
    this.contentChanged(true);
    return true;
  }

  /** Rewrites nodes in the current state and in every kept history state; not an undo step. */
  patchEverywhere(fn: (node: BoardNode) => BoardNode): void {
    if (!this.state.readable || this.state.boardId === null) return;
    const mapShape = (s: Shape): Shape => ({ nodes: s.nodes.map(fn), edges: s.edges });
    this.history.mapAll(mapShape);
    this.set({ nodes: hinted(this.state.nodes.map(fn), this.state.nodes) });
    this.contentChanged(false);
  }

  /** Records where the view is; `report` false for the view the page itself opened the board at. */
  setViewport(vp: Viewport, report = true): void {
    const old = this.carried.viewport;
    if (old && old.x === vp.x && old.y === vp.y && old.zoom === vp.zoom) return;
    this.carried.viewport = { x: vp.x, y: vp.y, zoom: vp.zoom };
    if (report && this.state.boardId !== null && this.state.readable) {
      this.pendingView = true;
      this.changedSinceLoad = true;
      // An edit's report, already on its way, carries the view too. A view that goes on moving
      // is reported once it holds still: each report writes the whole document.
      if (this.timer === null || !this.pendingContent)
        this.schedule(this.debounceMs * VIEW_QUIET_FACTOR);
    }
  }

  private contentChanged(userEdit: boolean): void {
    this.pendingContent = true;
    this.changedSinceLoad = true;
    if (userEdit) this.editedSinceLoad = true;
    this.schedule(this.debounceMs);
  }

  private schedule(ms: number): void {
    this.cancelTimer();
    this.timer = this.timers.set(() => {
      this.timer = null;
      // Writing the document would hold up a frame of the move: the view's own report waits.
      if (this.viewMoving && !this.pendingContent) return;
      this.flush();
    }, ms);
  }

  /**
   * The user began (true) or ended (false) moving the view. A report of the moved view alone
   * that falls due meanwhile waits until the view has held still again; an edit's does not.
   */
  movingView(moving: boolean): void {
    const ended = this.viewMoving && !moving;
    this.viewMoving = moving;
    if (ended && this.pendingView && this.timer === null)
      this.schedule(this.debounceMs * VIEW_QUIET_FACTOR);
  }

  /** Whether there is anything the app has not been sent. */
  get hasPending(): boolean {
    return this.pendingContent || this.pendingView;
  }

  /** Posts the document now if anything is unreported. */
  flush(): void {
    this.cancelTimer();
    if (!this.hasPending) return;
    const r = this.snapshot();
    this.pendingContent = this.pendingView = false;
    if (r) {
      this.lastPosted = r.snapshotJSON;
      this.report(r);
    }
  }

  /**
   * The document for the app to store before it closes the board or quits.
   * Everything changed since the load is handed over again, even if it was
   * posted before: the app may have failed to store that post, and answering
   * "nothing pending" then would let it quit over lost edits.
   */
  takePendingSnapshot(): SnapshotReport | null {
    if (!this.changedSinceLoad) return null;
    const r = this.snapshot();
    if (!r) return null;
    this.cancelTimer();
    this.pendingContent = this.pendingView = false;
    this.lastPosted = r.snapshotJSON;
    return r;
  }

  /** May the app throw away this draft board? Only when the page shows it empty. */
  canDiscardDraft(boardId: string): boolean {
    if (this.state.boardId === null || this.state.boardId.toUpperCase() !== boardId.toUpperCase())
      return true;
    if (!this.state.readable) return false;
    return (
      this.state.nodes.length === 0 &&
      this.state.edges.length === 0 &&
      this.carried.foreignNodes.length === 0
    );
  }

  snapshot(): SnapshotReport | null {
    const { boardId, readable } = this.state;
    if (boardId === null || !readable) return null;
    return {
      boardId,
      snapshotJSON: this.documentText(),
      itemCount: countItems(this.state.nodes),
      edited: this.editedSinceLoad,
    };
  }

  documentText(): string {
    return writeBoardDocument({
      ...this.carried,
      nodes: this.state.nodes,
      edges: this.state.edges,
    });
  }

  get version(): string {
    return DOCUMENT_VERSION;
  }

  nodeById(id: string): BoardNode | undefined {
    return this.state.nodes.find((n) => n.id === id);
  }
}
