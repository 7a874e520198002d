// What a connection drew outside its own element (its line in the shared lines at rest, its
// label) goes with the element, unless it is kept. While the pointer pans the view, the view
// takes connections' elements away as they leave the view and gives them back as they come in
// again, over and over; drawing them again each time would change the shared lines and move
// the labels around them on every such step, so their drawing is kept while nothing it was
// drawn from changed, until the pan ends (kept longer, what is out of view would still be drawn
// by every zoom and drag frame). A drawing also stays while its connection is parked: left out
// of the view for a while (the rest of a drag) with its ends staying put. What is kept goes once
// the connection, or an end of it, changes or leaves the window, and no longer parked.

/** What a connection's drawing was made from: the view's records of it and of its two ends. */
export interface DrawnFrom {
  /** The connection's data and selection as drawn. */
  data: unknown;
  selected: boolean;
  source: unknown;
  target: unknown;
}

/** What the view would draw a connection from now; none when it holds no such connection. */
export type Records = (id: string) => DrawnFrom | undefined;

const sameRecords = (a: DrawnFrom, b: DrawnFrom | undefined) =>
  !!b &&
  a.data === b.data &&
  a.selected === b.selected &&
  a.source === b.source &&
  a.target === b.target;

export class EdgeParking {
  private parked: ReadonlySet<string> = new Set();
  private keeping = false;
  private readonly attached = new Set<string>();
  /** Connections taken away whose drawing stays meanwhile, with what it was drawn from. */
  private readonly held = new Map<string, DrawnFrom | null>();
  /**
   * Whether what is held may hold more than the parked: the parked changed, or drawings were
   * kept, since the last `settle`. Else `settle` has nothing to look at, as on each frame of a
   * drag, which may hold a window's worth of parked connections.
   */
  private unsettled = false;

  /** `release` takes away everything a connection drew outside its element. */
  constructor(private readonly release: (id: string) => void) {}

  /**
   * The connections parked from the next change of the view on. Set before that change is
   * drawn (connections taken away check it as they go); it tells nobody.
   */
  park(ids: ReadonlySet<string>): void {
    if (ids !== this.parked) this.unsettled = true;
    this.parked = ids;
  }

  /** The connections parked now. */
  parkedNow(): ReadonlySet<string> {
    return this.parked;
  }

  /**
   * Whether drawings of connections taken away are kept meanwhile (while the pointer pans). Once
   * not, those kept go, but for the parked.
   */
  keep(on: boolean): void {
    this.keeping = on;
    this.unsettled = true;
    if (!on) this.settle();
  }

  /** A connection's element is drawn; its drawing is its own again. */
  attach(id: string): void {
    this.attached.add(id);
    this.held.delete(id);
  }

  /**
   * A connection's element is taken away. What it drew stays if it is parked, or while drawings
   * are kept if it tells what it was drawn from (`from`): then until `settle` finds that changed.
   * Else it goes.
   */
  detach(id: string, from?: DrawnFrom): void {
    this.attached.delete(id);
    const kept = this.keeping ? from : undefined;
    if (this.parked.has(id) || kept) this.held.set(id, kept ?? null);
    else this.release(id);
  }

  /**
   * After a change of the view is drawn: what connections neither back, nor parked, nor drawn
   * from the view's records now (`records`; without it, none) drew goes.
   */
  settle(records?: Records): void {
    if (!this.keeping && !this.unsettled) return;
    this.unsettled = this.keeping;
    for (const [id, from] of this.held)
      if (
        !this.parked.has(id) &&
        !(from && records && this.keeping && sameRecords(from, records(id)))
      ) {
        this.held.delete(id);
        if (!this.attached.has(id)) this.release(id);
      }
  }

  /** Whether the connection's drawing is up: its element is drawn, or it was and is kept. */
  draws(id: string): boolean {
    return this.attached.has(id) || this.held.has(id);
  }
}
