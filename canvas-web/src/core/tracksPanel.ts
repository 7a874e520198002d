// The track list of an album, playlist or artist card, which the app fills on request.

import { PageMessenger } from './messages';
import { cardOf } from './records';
import { BoardNode, isObject, objectsIn } from './types';
import { UiStore } from './uiState';

export class TracksPanelController {
  constructor(
    private readonly ui: UiStore,
    private readonly messenger: PageMessenger,
  ) {}

  open(node: BoardNode): void {
    const card = cardOf(node);
    this.ui.set({ tracks: { shapeId: node.id, title: card.title, tracks: [], loading: true } });
    this.messenger.fetchCardTracks(card);
  }

  /** The app's answer; one for a card whose list is no longer open is dropped. */
  receive(payload: unknown): void {
    if (!isObject(payload)) return;
    const tracks = this.ui.get().tracks;
    if (!tracks || tracks.shapeId !== payload.shapeId) return;
    this.ui.set({ tracks: { ...tracks, tracks: objectsIn(payload.tracks), loading: false } });
  }
}
