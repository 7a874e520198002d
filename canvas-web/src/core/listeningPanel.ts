// The listening panel of the board on screen: what was heard on it, the saved views and
// the listen-later list. The app keeps them (as plain property lists); the page shows them
// and sends them back whole when they change.

import { Marks } from './marks';
import { PageMessenger } from './messages';
import { newId } from './ids';
import { cardOf } from './records';
import { Clock } from './timing';
import { BoardNode, JsonObject, Viewport, isObject, objectsIn, str } from './types';
import { UiStore } from './uiState';

export class ListeningController {
  constructor(
    private readonly ui: UiStore,
    private readonly marks: Marks,
    private readonly messenger: PageMessenger,
    private readonly boardId: () => string | null,
    private readonly viewport: () => Viewport,
    private readonly clock: Clock,
  ) {}

  open(): void {
    this.ui.set({ listeningOpen: true });
  }

  /** The app's state for a board; that of a board no longer on screen is dropped. */
  receive(state: unknown): void {
    if (!isObject(state) || state.board !== this.boardId()) return;
    const h = isObject(state.history) ? state.history : {};
    const heard = Array.isArray(h.heard)
      ? h.heard.filter((x): x is string => typeof x === 'string')
      : [];
    const last = str(h.last);
    this.ui.set({
      listening: {
        heard,
        last,
        remaining: objectsIn(h.remaining),
        views: objectsIn(state.views),
        later: objectsIn(state.later),
      },
    });
    this.marks.set({ heard: new Set(heard), lastHeard: last });
  }

  /** Sends the saved views and the listen-later list. */
  save(views: JsonObject[], later: JsonObject[]): void {
    const board = this.boardId();
    if (!board) return;
    this.ui.set({ listening: { ...this.ui.get().listening, views, later } });
    this.messenger.saveListening(board, views, later);
  }

  addToListenLater(node: BoardNode): void {
    const card = cardOf(node);
    const board = this.boardId();
    const l = this.ui.get().listening;
    if (l.later.some((e) => e.shapeId === card.shapeId && e.board === board)) return;
    const entry: JsonObject = {
      shapeId: card.shapeId,
      musicKitId: card.musicKitId,
      kind: card.kind,
      title: card.title,
      subtitle: card.subtitle,
      board: board ?? '',
      added: this.clock.now().toISOString(),
    };
    if (card.artworkUrl) entry.artworkUrl = card.artworkUrl;
    this.save(l.views, [...l.later, entry]);
    this.ui.toast(`“${card.title}” is on your Listen Later list.`);
  }

  /** Saves where the view is now under a name. */
  saveView(name: string): void {
    const vp = this.viewport();
    const l = this.ui.get().listening;
    const view: JsonObject = {
      id: newId('view'),
      name,
      x: vp.x,
      y: vp.y,
      zoom: vp.zoom,
      created: this.clock.now().toISOString(),
    };
    this.save([...l.views, view], l.later);
  }
}
