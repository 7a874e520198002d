// What the page tells the app about the selection: the selected cards and the selected
// connection with its ends, posted when (and only when) what it says changes.

import { BoardModel } from './board';
import { replacedPlaces } from './changes';
import { PageMessenger } from './messages';
import { cardOf, edgeSelectionOf, isCard } from './records';
import { BoardEdge, BoardNode } from './types';
import { UiStore } from './uiState';

export class SelectionReporter {
  private selectionKey = JSON.stringify([[], null]);
  private selectionRefs: unknown[] = [undefined, undefined];
  private seenNodes: readonly BoardNode[] = [];
  private seenEdges: readonly BoardEdge[] = [];
  /** The ends of the selected connection: their titles are part of what the selection says. */
  private selectionEnds = new Set<string>();

  constructor(
    private readonly model: BoardModel,
    private readonly messenger: PageMessenger,
    private readonly ui: UiStore,
  ) {}

  /**
   * Whether a change of the board can change what the selection says. Records are replaced
   * only when they change, so only the replaced ones are looked at: a card dragged across a
   * board of thousands costs one comparison per record, and no selection is built.
   */
  private selectionTouched(nodes: readonly BoardNode[], edges: readonly BoardEdge[]): boolean {
    const seenNodes = this.seenNodes;
    if (nodes !== seenNodes) {
      if (nodes.length !== seenNodes.length) return true;
      // A drag frame's list tells where it replaced records: only those are looked at.
      const replaced = replacedPlaces(nodes, seenNodes);
      const count = replaced ? replaced.length : nodes.length;
      for (let k = 0; k < count; k++) {
        const i = replaced ? replaced[k] : k;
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

  report(): void {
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
    // The panel is for a connection chosen on its own: a selection box sweeps up the lines
    // between the cards it takes, and one of them, picked by its place in the list, would
    // open over a selection the user made of cards.
    const wanted = edge && selected.length === 0 ? edge.id : null;
    if (this.ui.get().evidenceEdgeId !== wanted) this.ui.set({ evidenceEdgeId: wanted });
  }
}
