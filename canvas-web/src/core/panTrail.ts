// Whether a pan by the pointer has come back over ground it showed. Moving the view as one layer
// (the engine draws its tiles once and then only moves them) pays when the view goes back and
// forth over what it showed: its tiles are drawn already. A pan going on into new ground brings
// in new cards and connections on nearly every frame; a layer then costs more than drawing the
// view afresh, for the engine draws tiles ahead of the view that the cards coming in spoil.

/** How far, in screen pixels, the view must come back from the farthest it went on an axis. */
export const COME_BACK = 32;

interface Axis {
  /** The way it went first: +1, -1, or 0 before it moved. */
  way: number;
  /** The farthest it went that way. */
  peak: number;
}

/** Follows one pan: `move` tells whether it has come back over ground it showed. */
export class PanTrail {
  private readonly axes: [Axis, Axis];
  private back = false;

  /** The view's offset where the pan starts. */
  constructor(x: number, y: number) {
    this.axes = [
      { way: 0, peak: x },
      { way: 0, peak: y },
    ];
  }

  /** The view's offset now; whether the pan has come back over its ground (it stays so). */
  move(x: number, y: number): boolean {
    if (!this.back) this.back = comesBack(this.axes[0], x) || comesBack(this.axes[1], y);
    return this.back;
  }
}

function comesBack(a: Axis, v: number): boolean {
  if (a.way === 0) a.way = Math.sign(v - a.peak);
  if ((v - a.peak) * a.way > 0) a.peak = v;
  return a.way !== 0 && (a.peak - v) * a.way > COME_BACK;
}
