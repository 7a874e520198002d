// Undo and redo of the page's own edits. Entries are whole (immutable) board
// states, so an entry costs only the two array references it holds.

export class UndoHistory<T> {
  private undoStack: T[] = [];
  private redoStack: T[] = [];

  constructor(private readonly limit = 200) {}

  /** Records the state from before an edit; a new edit forgets what could be redone. */
  record(before: T): void {
    this.undoStack.push(before);
    if (this.undoStack.length > this.limit) this.undoStack.shift();
    this.redoStack = [];
  }

  /** Steps back from the current state; returns the state to show, or null when there is none. */
  undo(current: T): T | null {
    const prev = this.undoStack.pop();
    if (prev === undefined) return null;
    this.redoStack.push(current);
    return prev;
  }

  redo(current: T): T | null {
    const next = this.redoStack.pop();
    if (next === undefined) return null;
    this.undoStack.push(current);
    return next;
  }

  get canUndo(): boolean {
    return this.undoStack.length > 0;
  }
  get canRedo(): boolean {
    return this.redoStack.length > 0;
  }

  clear(): void {
    this.undoStack = [];
    this.redoStack = [];
  }

  /** Rewrites every kept state, for changes that are not edits (cards gaining their catalog id). */
  mapAll(fn: (state: T) => T): void {
    this.undoStack = this.undoStack.map(fn);
    this.redoStack = this.redoStack.map(fn);
  }
}
