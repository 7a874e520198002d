// window.lirnBridge: every function the app calls in the page. The app
// evaluates short scripts and cannot wait for a Promise, so functions whose
// result it reads answer synchronously with plain JSON values.

import { PageController } from './page';
import { manifestOf, cardContextOf, researchContextOf, ManifestItem, CardContext } from './records';
import { SnapshotReport } from './messages';

export interface LirnBridge {
  loadBoard(boardId: unknown, document: unknown, seed?: unknown): void;
  setTheme(theme: unknown): void;
  /** Whether the app asks for less motion (its own setting, beside the browser's). */
  setReduceMotion(reduce: unknown): void;
  takePendingSnapshot(): SnapshotReport | null;
  canDiscardDraft(boardId: unknown): boolean;
  getManifest(): ManifestItem[];
  getCardContext(query: unknown): CardContext | null;
  researchContext(ids: unknown): Record<string, unknown>;
  finishMenu(id: unknown, selected: unknown): void;
  setActivity(jobs: unknown): void;
  listeningState(state: unknown): void;
  hydrateCards(entries: unknown): void;
  researchBoard(kind: unknown): void;
  focusShape(shapeId: unknown): void;
  addMusicItem(item: unknown, x?: unknown, y?: unknown): void;
  addMusicItems(items: unknown, x?: unknown, y?: unknown): void;
  setFavorites(ids: unknown, pairs: unknown): void;
  toggleMap(presets: unknown): void;
  /** The key the sonic map embeds with changed; an open map stopped on an error asks again. */
  embeddingKeyChanged(): void;
  receiveSearchResults(items: unknown, localFirst: unknown, catalogFailed: unknown): void;
  receiveCardTracks(payload: unknown): void;
  applyAIGeneration(payload: unknown): void;
  researchResult(payload: unknown): void;
  mapResult(reply: unknown): void;
  previewStatus(shapeId: unknown, state: unknown): void;
  setNowPlaying(state: unknown): void;
  addNote(): void;
  addFrame(): void;
  openListening(): void;
  zoomToFit(): void;
  zoomIn(): void;
  zoomOut(): void;
  openBoardSearch(): void;
  dismissResearch(): void;
  clearResearchSelection(): void;
}

/** Names of the functions whose result the app reads; they must not be wrapped. */
const ANSWERING = new Set([
  'takePendingSnapshot',
  'canDiscardDraft',
  'getManifest',
  'getCardContext',
  'researchContext',
]);

export function createBridge(page: PageController): LirnBridge {
  const bridge: LirnBridge = {
    loadBoard: (id, doc, seed) => page.loadBoard(id, doc, seed),
    setTheme: (t) => page.setTheme(t),
    setReduceMotion: (r) => {
      const reduceMotion = r === true;
      if (page.ui.get().reduceMotion !== reduceMotion) page.ui.set({ reduceMotion });
    },
    takePendingSnapshot: () => page.model.takePendingSnapshot(),
    canDiscardDraft: (id) => (typeof id === 'string' ? page.model.canDiscardDraft(id) : true),
    getManifest: () => manifestOf(page.nodes),
    getCardContext: (q) =>
      q && typeof q === 'object'
        ? cardContextOf(q as Record<string, unknown>, page.nodes, page.edges)
        : null,
    researchContext: (ids) =>
      researchContextOf(Array.isArray(ids) ? ids : [], page.nodes, page.edges),
    finishMenu: (id, selected) => {
      page.menus.finish(id, selected);
    },
    setActivity: (jobs) => page.marks.setActivity(jobs),
    listeningState: (s) => page.listening.receive(s),
    hydrateCards: (e) => page.hydrateCards(e),
    researchBoard: (k) => page.researchBoard(k),
    focusShape: (id) => page.focusShape(id),
    addMusicItem: (item, x, y) => page.addMusicItem(item, x, y),
    addMusicItems: (items, x, y) => page.addMusicItems(items, x, y),
    setFavorites: (ids, pairs) => page.marks.setFavorites(ids, pairs),
    toggleMap: (p) => page.map.toggle(p),
    embeddingKeyChanged: () => page.map.keyChanged(),
    receiveSearchResults: (items, lf, cf) => page.search.receiveResults(items, lf, cf),
    receiveCardTracks: (p) => page.tracks.receive(p),
    applyAIGeneration: (p) => page.applyAIGeneration(p),
    researchResult: (p) => page.researchResult(p),
    mapResult: (r) => page.map.result(r),
    previewStatus: (id, s) => page.preview.status(id, s),
    setNowPlaying: (s) => page.marks.setNowPlaying(s),
    addNote: () => page.addNote(),
    addFrame: () => page.addFrame(),
    openListening: () => page.listening.open(),
    zoomToFit: () => page.port.fitView(),
    zoomIn: () => page.port.zoomIn(),
    zoomOut: () => page.port.zoomOut(),
    openBoardSearch: () => page.search.open('board'),
    dismissResearch: () => page.dismissResearch(),
    clearResearchSelection: () => page.clearResearchSelection(),
  };
  // A failing fire-and-forget call must not leave the page half-updated without
  // a trace; the answering ones let errors through so the app sees a failed call
  // (a pending document that could not be produced is not "nothing pending").
  for (const name of Object.keys(bridge) as (keyof LirnBridge)[]) {
    if (ANSWERING.has(name)) continue;
    const fn = bridge[name] as (...args: unknown[]) => unknown;
    (bridge as unknown as Record<string, unknown>)[name] = (...args: unknown[]) => {
      try {
        fn(...args);
      } catch (err) {
        console.error(`lirnBridge.${name} failed`, err);
      }
    };
  }
  return bridge;
}

/** Installs the bridge on the window and tells the app the page is ready. */
export function installBridge(win: { lirnBridge?: LirnBridge }, page: PageController): LirnBridge {
  const bridge = createBridge(page);
  win.lirnBridge = bridge;
  page.messenger.ready();
  return bridge;
}
