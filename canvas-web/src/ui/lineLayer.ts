// The connections at rest, drawn together in one drawing under the cards: a path per connection
// and one per arrow head, instead of a stroked path and a marker in each connection's own
// element. Each connection keeps its own unseen stroke for the pointer; only a connection that
// is selected, busy or has a moving end draws its line itself, so a drag changes only those and
// not the shared drawing. A path of its own per line means a connection coming into view, or
// going, changes only its own path, where one path for all would be written and drawn anew
// whole. The lines hold only what lies in the window of the board around the view: a line to
// a card far off would make the drawing span the board, and the engine draws far more of it
// than can show.

import { Box } from '../core/layout';
import { LabelBoard } from '../core/labelBoard';
import { LabelPlace, LabelSpot } from '../core/labels';
import { BoardNode } from '../core/types';
import { EdgeParking } from './edgeParking';
import { EdgeTags } from './edgeTags';
import { Curve, clipCurve, piecePath, pointWithin } from './lineClip';

/**
 * The dash period of the kinds drawn dashed (`stroke-dasharray` in styles/canvas.css): a line cut at the
 * window's edge starts its dashes where the whole line had them.
 */
export const DASH_PERIOD: Record<string, number> = { similar: 8, cluster: 8 };

/** How far past the window lines are kept: the stroke and a little more. */
const CLIP_MARGIN = 16;

export interface RestingLine {
  /** The kind of line (its colour and dashes), a class name. */
  kind: string;
  path: string;
  arrow: string;
  /** The curve the path draws, ending where the arrow head is. */
  curve: Curve;
}

interface Drawn {
  line: RestingLine;
  /** What of it is drawn, cut to the window of `clip` (the count of window changes). */
  path: string;
  arrow: string;
  clip: number;
}

export interface LinePaths {
  /** A path per connection, by kind in a stable order, and in the order they came in a kind. */
  lines: [id: string, kind: string, path: string][];
  /** The arrow heads drawn, per connection. */
  arrows: [id: string, path: string][];
}

export class LineLayer {
  private readonly lines = new Map<string, Drawn>();
  /** The box lines are cut to (none: drawn whole), and a count of its changes. */
  private clip: Box | null = null;
  private clipVersion = 0;
  private readonly listeners = new Set<() => void>();
  private version = 0;
  private built: { version: number; paths: LinePaths } = {
    version: 0,
    paths: { lines: [], arrows: [] },
  };

  private readonly labels: HTMLDivElement[] = [];
  private readonly labelBoard = new LabelBoard();
  private readonly labelListeners = new Set<() => void>();
  private labelsTold = true;

  /** What the connections' labels show. */
  readonly tags = new EdgeTags();
  /** Whether what a connection drew here goes with its element. */
  readonly parking = new EdgeParking((id) => {
    this.drop(id);
    this.dropLabel(id);
    this.tags.drop(id);
  });

  /**
   * The layer the connections' labels go into, above the cards so a label that crosses a card
   * stays readable; each connection draws its own label there. The labels of connections that
   * move (an end selected or dragged) have a layer of their own, drawn last: a drag frame then
   * changes only that small one, and the engine keeps what it drew of the other. Made on first
   * use. The labels are plain boxes, not a drawing: moving the view costs the engine far less
   * per label then.
   */
  labelHost(moving = false): HTMLDivElement {
    const at = moving ? 1 : 0;
    if (!this.labels[at]) {
      const host = document.createElement('div');
      host.className = 'edge-labels';
      host.setAttribute('aria-hidden', 'true');
      this.labels[at] = host;
    }
    return this.labels[at];
  }

  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  getVersion = (): number => this.version;

  /** Draws a connection's line in the shared drawing (again, when its shape or kind changed). */
  put(id: string, line: RestingLine): void {
    const old = this.lines.get(id)?.line;
    if (old && old.kind === line.kind && old.path === line.path && old.arrow === line.arrow) return;
    this.lines.set(id, { line, path: '', arrow: '', clip: -1 });
    this.changed();
  }

  /**
   * The window of the board around the view: the shared drawing holds only the parts of lines
   * in it (and a margin), cut again when it changes.
   */
  clipTo(win: Box | null): void {
    const next = win && {
      x: win.x - CLIP_MARGIN,
      y: win.y - CLIP_MARGIN,
      w: win.w + 2 * CLIP_MARGIN,
      h: win.h + 2 * CLIP_MARGIN,
    };
    const old = this.clip;
    if (old === next) return;
    if (old && next && old.x === next.x && old.y === next.y && old.w === next.w && old.h === next.h)
      return;
    this.clip = next;
    this.clipVersion++;
    if (this.lines.size) this.changed();
  }

  /** Takes a connection's line out of the shared drawing. */
  drop(id: string): void {
    if (this.lines.delete(id)) this.changed();
  }

  /** The paths drawn, listed once per change. */
  paths(): LinePaths {
    if (this.built.version === this.version) return this.built.paths;
    // Kind by kind, as when a kind was one path: where lines cross, the same colour lies on top.
    const byKind = new Map<string, [string, string, string][]>();
    const arrows: [string, string][] = [];
    for (const [id, drawn] of this.lines) {
      if (drawn.clip !== this.clipVersion) this.cut(drawn);
      if (!drawn.path) continue;
      const kind = drawn.line.kind;
      let list = byKind.get(kind);
      if (!list) byKind.set(kind, (list = []));
      list.push([id, kind, drawn.path]);
      if (drawn.arrow) arrows.push([id, drawn.arrow]);
    }
    const lines = [...byKind.entries()]
      .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
      .flatMap(([, list]) => list);
    this.built = { version: this.version, paths: { lines, arrows } };
    return this.built.paths;
  }

  private cut(drawn: Drawn): void {
    const { line } = drawn;
    const box = this.clip;
    drawn.clip = this.clipVersion;
    const parts = box ? clipCurve(line.curve, box, DASH_PERIOD[line.kind]) : 'whole';
    drawn.path = parts === 'whole' ? line.path : parts.map(piecePath).join('');
    const [, , , , x1, y1] = line.curve;
    drawn.arrow = !box || pointWithin(x1, y1, box) ? line.arrow : '';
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
