// The card previews the page plays through the app: which card is loading or playing, and
// what the user is told when no preview can play.

import { Marks } from './marks';
import { PageMessenger, WebCanvasCard } from './messages';
import { UiStore } from './uiState';

export class PreviewController {
  constructor(
    private readonly marks: Marks,
    private readonly ui: UiStore,
    private readonly messenger: PageMessenger,
  ) {}

  /** The app's word on a card's preview ("loading", "playing", "idle", "busy", …). */
  status(shapeId: unknown, state: unknown): void {
    if (typeof shapeId !== 'string' || typeof state !== 'string') return;
    this.marks.setPreview(shapeId, state);
    if (state === 'busy') this.ui.toast('Previews pause while Apple Music is playing.');
    else if (state === 'unavailable') this.ui.toast('No preview is available for this card.');
  }

  /** One preview plays at a time: starting one stops the others. */
  start(card: WebCanvasCard): void {
    const playing = this.marks.get().preview;
    for (const id of playing.keys()) if (id !== card.shapeId) this.marks.setPreview(id, 'stopped');
    this.marks.setPreview(card.shapeId, 'loading');
    this.messenger.preview(card);
  }

  stop(shapeId: string): void {
    this.marks.setPreview(shapeId, 'stopped');
    this.messenger.stopPreview();
  }
}
