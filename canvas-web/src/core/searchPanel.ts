// The search panel: the cards on the board, the catalog (with the app's quick-insert
// defaults while nothing is typed), and suggestions for one card. The app answers catalog
// searches; a chosen result becomes a card.

import { Box, boxesOf, findFreeSpot, nodeForItem, placeAround, resultBoxesOf } from './layout';
import { PageMessenger } from './messages';
import { cardOf } from './records';
import { BoardNode, JsonObject, MUSIC_SIZE, XY, objectsIn } from './types';
import { UiStore } from './uiState';

/** What a panel that puts cards on the board needs of the page. */
export interface BoardPlacement {
  nodes(): readonly BoardNode[];
  nodeById(id: string): BoardNode | undefined;
  /** The board point at the centre of the visible canvas. */
  viewCenter(): XY;
  /** The part of the view the page's panels leave clear, in board coordinates. */
  clearArea(): Box | undefined;
  /** Adds the card as one edit, selects it and brings it into view. */
  add(node: BoardNode): void;
}

export class SearchPanelController {
  constructor(
    private readonly ui: UiStore,
    private readonly messenger: PageMessenger,
    private readonly board: BoardPlacement,
  ) {}

  open(mode: 'board' | 'catalog', at?: XY): void {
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
  query(query: string, scope: string): void {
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

  /** The app's answers; local ones come first and the catalog's follow. */
  receiveResults(list: unknown, localFirst: unknown, catalogFailed: unknown): void {
    const search = this.ui.get().search;
    if (!search || search.mode === 'board') return;
    this.ui.set({
      search: {
        ...search,
        results: objectsIn(list),
        localFirst: localFirst === true,
        catalogFailed: catalogFailed === true,
        loading: localFirst === true,
      },
    });
  }

  close(): void {
    const search = this.ui.get().search;
    if (!search) return;
    if (search.mode !== 'board') this.messenger.cancelQuickSearch();
    this.ui.set({ search: null });
  }

  /** Puts a result on the board: next to the card it was suggested for, or where the search was opened. */
  addResult(item: JsonObject): void {
    const search = this.ui.get().search;
    const anchor = search?.forShapeId ? this.board.nodeById(search.forShapeId) : undefined;
    const within = this.board.clearArea();
    const nodes = this.board.nodes();
    let p: XY;
    // Beside a card it goes where research results go: on no section, nor across its edge.
    // Where the user opened the search it may land in a section, as a drop there does.
    if (anchor) p = placeAround(anchor, 1, resultBoxesOf(nodes), within)[0];
    else {
      const c = search?.at ?? this.board.viewCenter();
      const want = { x: c.x - 124, y: c.y - 44 };
      p = findFreeSpot(boxesOf(nodes), want, MUSIC_SIZE, undefined, within);
    }
    const withArt = { ...item };
    if (
      typeof withArt.artworkUrl !== 'string' &&
      typeof item.musicKitId === 'string' &&
      item.musicKitId
    )
      withArt.artworkUrl = `lirn-art://item/${item.musicKitId}`;
    this.board.add(nodeForItem(withArt, { x: Math.round(p.x), y: Math.round(p.y) }));
  }
}
