// What a connection drew outside its own element (its line in the shared lines at rest, its
// label) goes when the view takes the connection away, unless the connection is only parked:
// left out of the view for a while (the rest of a drag) with its ends staying put. A parked
// connection that is not given back (it left the window meanwhile) has its drawing taken away
// once it is no longer parked.

export class EdgeParking {
  private parked: ReadonlySet<string> = new Set();
  private readonly attached = new Set<string>();
  /** Connections taken away while parked, whose drawing stays meanwhile. */
  private readonly held = new Set<string>();

  /** `release` takes away everything a connection drew outside its element. */
  constructor(private readonly release: (id: string) => void) {}

  /**
   * The connections parked from the next change of the view on. Set before that change is
   * drawn (connections taken away check it as they go); it tells nobody.
   */
  park(ids: ReadonlySet<string>): void {
    this.parked = ids;
  }

  /** The connections parked now. */
  parkedNow(): ReadonlySet<string> {
    return this.parked;
  }

  /** A connection's element is drawn; its drawing is its own again. */
  attach(id: string): void {
    this.attached.add(id);
    this.held.delete(id);
  }

  /** A connection's element is taken away: what it drew goes too, unless it is parked. */
  detach(id: string): void {
    this.attached.delete(id);
    if (this.parked.has(id)) this.held.add(id);
    else this.release(id);
  }

  /** After the change is drawn: what connections no longer parked and not back drew goes. */
  settle(): void {
    for (const id of this.held)
      if (!this.parked.has(id)) {
        this.held.delete(id);
        if (!this.attached.has(id)) this.release(id);
      }
  }

  /** Whether the connection's drawing is up: its element is drawn, or it was and is parked. */
  draws(id: string): boolean {
    return this.attached.has(id) || this.held.has(id);
  }
}
