// The entries of the page's context menus. The app draws them natively; each
// entry's action runs here when the app reports the choice.

import { plural } from '../core/counts';
import { MARK_FAVORITE } from '../core/marks';
import { SEPARATOR, MenuItem } from '../core/menu';
import { ResearchAction } from '../core/messages';
import { readingOrder } from '../core/names';
import { PageController } from '../core/page';
import { cardOf, evidenceOf } from '../core/records';
import { BoardEdge, BoardNode, XY, str } from '../core/types';

function researchItems(page: PageController, nodes: BoardNode[], edgeId?: string): MenuItem[] {
  const cards = nodes.map(cardOf);
  const music = nodes.filter((n) => n.type === 'music');
  const first = music[0];
  const artists = new Set(
    music.map((n) =>
      (n.data.kind === 'artist' ? str(n.data.title) : str(n.data.subtitle)).toLowerCase(),
    ),
  );
  const act =
    (action: ResearchAction, list = cards, edge?: string) =>
    () =>
      page.requestAction(action, list, edge);
  const one = first ? [cardOf(first)] : [];
  return [
    { title: 'Influences', action: first ? act('researchInfluences', one) : undefined },
    { title: 'Legacy', action: first ? act('legacy', one) : undefined },
    { title: 'Credits', action: music.length ? act('credits') : undefined },
    { title: 'Shared Roots', action: artists.size >= 2 ? act('roots') : undefined },
    { title: 'Missing Links', action: music.length >= 2 ? act('missing') : undefined },
    { title: 'Listening Guide', action: music.length === 2 ? act('guide') : undefined },
    {
      title: 'Lineage Bridge',
      action: music.length === 2 ? act('bridge', music.map(cardOf), edgeId) : undefined,
    },
    SEPARATOR,
    { title: 'Key Albums', action: first ? act('attachCluster', one) : undefined },
    { title: 'Key Songs', action: first ? act('attachKeySongs', one) : undefined },
    { title: 'Find Similar', action: first ? act('findSimilar', one) : undefined },
    SEPARATOR,
    { title: 'Liner Notes', action: music.length ? act('liner') : undefined },
    { title: 'Archive', action: act('archive') },
  ];
}

// The records a menu was opened on, copied beside themselves (and selected, as copies are).
function duplicate(page: PageController, ids: string[]): void {
  page.select(ids);
  page.duplicateSelection();
}

export function cardMenu(
  page: PageController,
  node: BoardNode,
  selection: BoardNode[],
): MenuItem[] {
  const multi = selection.length > 1 && selection.some((n) => n.id === node.id);
  if (multi) return selectionMenu(page, selection);
  if (node.type === 'frame') return frameMenu(page, node);
  if (node.type === 'note') {
    return [
      { title: 'Edit Note', action: () => page.ui.set({ editingId: node.id }) },
      SEPARATOR,
      { title: 'Research', children: researchItems(page, [node]) },
      SEPARATOR,
      { title: 'Duplicate', action: () => duplicate(page, [node.id]) },
      { title: 'Delete', action: () => page.deleteIds([node.id]) },
    ];
  }
  const card = cardOf(node);
  const fav =
    page.marks.flags(node.id, card.musicKitId, card.kind, card.title, card.subtitle) &
    MARK_FAVORITE;
  return [
    { title: 'Play', action: () => page.messenger.playItem(card) },
    { title: 'Play Next', action: () => page.messenger.enqueueItem(card, true) },
    { title: 'Play Later', action: () => page.messenger.enqueueItem(card, false) },
    {
      title: 'Preview',
      action: card.kind === 'playlist' ? undefined : () => page.preview.start(card),
    },
    SEPARATOR,
    {
      title: fav ? 'Remove from Favourites' : 'Add to Favourites',
      action: () => page.messenger.toggleFavorite(card),
    },
    { title: 'Listen Later', action: () => page.listening.addToListenLater(node) },
    {
      // The app lists the tracks of albums and artists only; a playlist's list came back empty.
      title: 'Show Tracks',
      action:
        card.kind === 'album' || card.kind === 'artist' ? () => page.tracks.open(node) : undefined,
    },
    { title: 'Suggest Related Music', action: () => page.search.openSuggestions(node) },
    {
      title: 'Open in Apple Music',
      action: card.musicKitId ? () => page.messenger.openInAppleMusic(card) : undefined,
    },
    SEPARATOR,
    { title: 'Research', children: researchItems(page, [node]) },
    SEPARATOR,
    { title: 'Duplicate', action: () => duplicate(page, [node.id]) },
    { title: 'Delete', action: () => page.deleteIds([node.id]) },
  ];
}

export function selectionMenu(page: PageController, selection: BoardNode[]): MenuItem[] {
  const cards = selection.filter((n) => n.type === 'music').map(cardOf);
  const ordered = readingOrder(selection);
  const pair = ordered.length === 2 && selection.length === 2 ? ordered : null;
  const linked =
    !!pair &&
    page.edges.some(
      (e) =>
        (e.source === pair[0].id && e.target === pair[1].id) ||
        (e.source === pair[1].id && e.target === pair[0].id),
    );
  return [
    {
      // With no music card selected the item is off and counts nothing.
      title: cards.length ? `Play ${plural(cards.length, 'Card', 'Cards')}` : 'Play Cards',
      action: cards.length ? () => page.messenger.playSequence(cards, 'Selection') : undefined,
    },
    {
      title: 'Export as Playlist…',
      action: cards.length
        ? () => page.ui.set({ prompt: { kind: 'exportName', text: 'Lirn selection' } })
        : undefined,
    },
    { title: 'Group into Section', action: () => page.addFrame() },
    {
      // Two cards or notes, from the first in reading order to the other: the way to link them
      // without dragging from an edge, from the keyboard too. Off once they are linked.
      title: 'Connect',
      action: pair && !linked ? () => page.connect(pair[0].id, pair[1].id) : undefined,
    },
    SEPARATOR,
    { title: 'Research', children: researchItems(page, selection) },
    SEPARATOR,
    {
      title: 'Duplicate',
      action: () =>
        duplicate(
          page,
          selection.map((n) => n.id),
        ),
    },
    { title: 'Delete', action: () => page.deleteSelection() },
  ];
}

export function frameMenu(page: PageController, frame: BoardNode): MenuItem[] {
  const cards = page.cardsInFrame(frame);
  const title = str(frame.data.title, 'Section');
  return [
    {
      title: 'Play Section',
      action: cards.length ? () => page.messenger.playSequence(cards, title) : undefined,
    },
    {
      title: 'Export Section as Playlist',
      action: cards.length ? () => page.messenger.exportPlaylist(title, cards) : undefined,
    },
    SEPARATOR,
    { title: 'Rename', action: () => page.ui.set({ editingId: frame.id }) },
    { title: 'Duplicate Section', action: () => duplicate(page, [frame.id]) },
    { title: 'Delete Section', action: () => page.deleteIds([frame.id]) },
  ];
}

export function edgeMenu(page: PageController, edge: BoardEdge): MenuItem[] {
  const byId = new Map(page.nodes.map((n) => [n.id, n]));
  const a = byId.get(edge.source);
  const b = byId.get(edge.target);
  const works = workPair(edge);
  const ends = [a, b].filter((n): n is BoardNode => !!n && n.type === 'music');
  return [
    { title: 'Show Evidence', action: () => page.select([], edge.id) },
    {
      title: 'Play Both Works',
      action:
        works && ends.length === 2
          ? () => page.messenger.playWorks(ends.map(cardOf), works)
          : undefined,
    },
    {
      title: 'Research Bridge',
      action:
        ends.length === 2
          ? () => page.requestAction('bridge', ends.map(cardOf), edge.id)
          : undefined,
    },
    SEPARATOR,
    { title: 'Delete Connection', action: () => page.deleteIds([], [edge.id]) },
  ];
}

/** The two recordings a connection names, source side first, when it names both. */
export function workPair(edge: BoardEdge): [string, string] | null {
  const d = edge.data ?? {};
  const first = str(d.firstWork) || str(evidenceOf(edge)[0]?.artistWork);
  const second = str(d.secondWork) || str(evidenceOf(edge)[0]?.subjectWork);
  return first && second ? [first, second] : null;
}

export function paneMenu(page: PageController, at: XY): MenuItem[] {
  const hasCards = page.musicCards().length > 0;
  return [
    { title: 'Add Music…', action: () => page.search.open('catalog', at) },
    { title: 'Add Note', action: () => page.addNote(at) },
    { title: 'Add Section', action: () => page.addFrame(at) },
    SEPARATOR,
    {
      title: 'Curate from a Sentence…',
      action: () => page.ui.set({ prompt: { kind: 'curate', text: '' } }),
    },
    {
      title: 'Research a Scene…',
      action: () => page.ui.set({ prompt: { kind: 'scene', text: '' } }),
    },
    { title: 'Add Favourite Songs', action: () => page.messenger.addFavoritesToBoard() },
    SEPARATOR,
    {
      title: 'Find Missing Links',
      action: hasCards ? () => page.researchBoard('missing') : undefined,
    },
    {
      title: 'Write Liner Notes',
      action: hasCards ? () => page.researchBoard('liner') : undefined,
    },
    { title: 'Research Library', action: () => page.messenger.researchLibrary() },
    SEPARATOR,
    { title: 'Listen Later and Saved Views…', action: () => page.listening.open() },
    { title: 'Zoom to Fit', action: () => page.port.fitView() },
    { title: 'Undo', action: page.model.getState().canUndo ? () => page.undo() : undefined },
    { title: 'Redo', action: page.model.getState().canRedo ? () => page.redo() : undefined },
  ];
}
