// Where the view stands when a board opens: the board's saved view, else the whole board
// fitted into the view, fitted again as the view takes its real size until someone moves it.

import { BoardModel } from './board';
import { openingViewport } from './layout';
import type { ViewPort } from './page';
import { Viewport } from './types';

export class BoardViewFit {
  private fitPending = false;
  /** The view the page fitted the board to, while nothing else has moved it. */
  private fitted: Viewport | null = null;

  constructor(
    private readonly model: BoardModel,
    private readonly port: () => ViewPort,
  ) {}

  /** A board was loaded in place of the one shown: its own view, or a fit of it. */
  openNewBoard(): void {
    this.fitted = null;
    this.open();
  }

  /**
   * Puts the view where the board opens: its saved view, else the whole board fitted into
   * the view. A view without a size yet (the window is not shown) cannot be fitted: the fit
   * waits for resized(), and no view is recorded for the board meanwhile.
   */
  open(): void {
    const saved = this.model.viewport;
    if (saved) {
      // The board's own view, or the one the page fitted it to (which keeps following the size).
      const own = this.fitted;
      if (!own || own.x !== saved.x || own.y !== saved.y || own.zoom !== saved.zoom)
        this.fitted = null;
      this.fitPending = false;
      this.port().setViewport(saved, false);
      return;
    }
    const size = this.port().size();
    if (!(size.width > 0 && size.height > 0)) {
      this.fitPending = true;
      return;
    }
    this.fitPending = false;
    this.fit();
  }

  private fit(): void {
    const opening = openingViewport(this.model.getState().nodes, undefined, this.port().size());
    if (this.model.getState().readable) this.model.setViewport(opening, false);
    this.port().setViewport(opening, false);
    this.fitted = opening;
  }

  /**
   * The view was mounted or changed size: a board still waiting for its opening view gets it,
   * and a board nobody has moved since it was fitted is fitted again (a window takes its real
   * size only after it is first shown).
   */
  resized(): void {
    if (this.model.boardId === null) return;
    if (this.fitPending) {
      this.open();
      return;
    }
    const size = this.port().size();
    if (this.fitted && size.width > 0 && size.height > 0) this.fit();
  }

  /** The user (or a command) moved the view: a later resize keeps it where it is. */
  moved(): void {
    this.fitted = null;
  }
}
