// The connections at rest, drawn together: one path per kind of line and one for all arrow
// heads, instead of a stroked path and a marker per connection. Each connection keeps its own
// unseen stroke for the pointer; only a connection that is selected, busy or has a moving end
// draws its line itself, so a drag changes only those and not the shared paths.

import { LabelBoard } from '../core/labelBoard';
import { LabelPlace, LabelSpot } from '../core/labels';
import { BoardNode } from '../core/types';

export interface RestingLine {
  /** The kind of line (its colour and dashes), a class name. */
  kind: string;
  path: string;
  arrow: string;
}

export interface LinePaths {
  /** One path per kind, in a stable order. */
  lines: [kind: string, path: string][];
  arrows: string;
}

export class LineLayer {
  private readonly lines = new Map<string, RestingLine>();
  private readonly listeners = new Set<() => void>();
  private version = 0;
  private built: { version: number; paths: LinePaths } = {
    version: 0,
    paths: { lines: [], arrows: '' },
  };

  private readonly labels: SVGSVGElement[] = [];
  private readonly labelBoard = new LabelBoard();
  private readonly labelListeners = new Set<() => void>();
  private labelsTold = true;

  /**
   * The drawing the connections' labels go into, above the cards so a label that crosses a card
   * stays readable; each connection draws its own label there. The labels of connections that
   * move (an end selected or dragged) have a drawing of their own, drawn last: a drag frame then
   * changes only that small one, and the engine keeps what it drew of the other. Made on first
   * use.
   */
  labelHost(moving = false): SVGSVGElement {
    const at = moving ? 1 : 0;
    if (!this.labels[at]) {
      const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
      svg.setAttribute('class', 'edge-labels');
      svg.setAttribute('aria-hidden', 'true');
      // React listens for focus on what a portal draws into, and the engine makes a drawing
      // with focus listeners a stop of the keyboard's Tab: the labels are read with their
      // connections instead.
      svg.setAttribute('tabindex', '-1');
      this.labels[at] = svg;
    }
    return this.labels[at];
  }

  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  getVersion = (): number => this.version;

  /** Draws a connection's line in the shared paths (again, when its shape or kind changed). */
  put(id: string, line: RestingLine): void {
    const old = this.lines.get(id);
    if (old && old.kind === line.kind && old.path === line.path && old.arrow === line.arrow) return;
    this.lines.set(id, line);
    this.changed();
  }

  /** Takes a connection's line out of the shared paths. */
  drop(id: string): void {
    if (this.lines.delete(id)) this.changed();
  }

  /** The shared paths, joined once per change. */
  paths(): LinePaths {
    if (this.built.version === this.version) return this.built.paths;
    const byKind = new Map<string, string[]>();
    const arrows: string[] = [];
    for (const line of this.lines.values()) {
      let list = byKind.get(line.kind);
      if (!list) byKind.set(line.kind, (list = []));
      list.push(line.path);
      arrows.push(line.arrow);
    }
    const lines = [...byKind.entries()]
      .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
      .map(([kind, list]): [string, string] => [kind, list.join('')]);
    this.built = { version: this.version, paths: { lines, arrows: arrows.join('') } };
    return this.built.paths;
  }

  /**
   * A connection's label, to be placed among the others and the cards so that it covers neither;
   * a label drawn again the same is no change.
   */
  putLabel(spot: LabelSpot): void {
    if (this.labelBoard.put(spot)) this.labelsChanged();
  }

  dropLabel(id: string): void {
    if (this.labelBoard.drop(id)) this.labelsChanged();
  }

  /** The cards on show, which the labels keep clear of. */
  labelCards(nodes: readonly BoardNode[]): void {
    if (this.labelBoard.setCards(nodes)) this.labelsChanged();
  }

  subscribeLabels = (fn: () => void): (() => void) => {
    this.labelListeners.add(fn);
    return () => this.labelListeners.delete(fn);
  };

  /** Where the label goes now; the same object while it stays put. None before it is put. */
  labelAt(id: string): LabelPlace | undefined {
    return this.labelBoard.placeOf(id);
  }

  /**
   * Every label's subscriber asks for its place when told, and the first to ask places them
   * all: the connections that come into view, or move, in one frame put their labels one by
   * one, so they are told once, after the last, and the labels are placed once.
   */
  private labelsChanged(): void {
    if (!this.labelsTold) return;
    this.labelsTold = false;
    queueMicrotask(() => {
      this.labelsTold = true;
      for (const l of this.labelListeners) l();
    });
  }

  private changed(): void {
    this.version++;
    for (const l of this.listeners) l();
  }
}
