// The connections' labels as drawn: each connection puts what its label shows here, and the
// labels are drawn from here rather than by the connection itself, so that a label can outlast
// its connection's element. Its place comes from the label board of the line layer.

export interface EdgeTag {
  id: string;
  w: number;
  h: number;
  text: string;
  evidence: number;
  selected: boolean;
  /** The connection draws itself (it moves or is selected): its label goes into the drawing above. */
  own: boolean;
}

const same = (a: EdgeTag, b: EdgeTag) =>
  a.w === b.w &&
  a.h === b.h &&
  a.text === b.text &&
  a.evidence === b.evidence &&
  a.selected === b.selected &&
  a.own === b.own;

interface List {
  version: number;
  tags: EdgeTag[];
}

export class EdgeTags {
  private readonly tags = new Map<string, EdgeTag>();
  private readonly listeners = new Set<() => void>();
  /** Per drawing (at rest, own): how often its labels changed, and their list as of then. */
  private readonly versions = [0, 0];
  private readonly lists: List[] = [
    { version: 0, tags: [] },
    { version: 0, tags: [] },
  ];

  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  /** A connection's label, new or changed; the same again is no change. */
  put(tag: EdgeTag): void {
    const old = this.tags.get(tag.id);
    if (old && same(old, tag)) return;
    // One moving to the other drawing is drawn last there, as a label drawn anew is.
    if (old && old.own !== tag.own) this.tags.delete(tag.id);
    this.tags.set(tag.id, tag);
    if (old) this.versions[+old.own]++;
    this.versions[+tag.own]++;
    this.changed();
  }

  drop(id: string): void {
    const old = this.tags.get(id);
    if (!old) return;
    this.tags.delete(id);
    this.versions[+old.own]++;
    this.changed();
  }

  /** How often the labels of one drawing changed: cheap to ask on every change. */
  version(own: boolean): number {
    return this.versions[+own];
  }

  /** The labels of one drawing in the order they came; the same array while none of them changes. */
  list(own: boolean): EdgeTag[] {
    const at = +own;
    const list = this.lists[at];
    if (list.version !== this.versions[at]) {
      list.version = this.versions[at];
      list.tags = [...this.tags.values()].filter((t) => t.own === own);
    }
    return list.tags;
  }

  private changed(): void {
    for (const l of this.listeners) l();
  }
}
