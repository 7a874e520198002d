/** Board units between grid dots at zoom 1. */
export const GRID_GAP = 24;

/**
 * Screen pixels between grid dots at a zoom: the board's spacing, doubled as one zooms out so
 * the dots never crowd into a haze, and rounded to whole pixels so they stay crisp.
 */
export function gridStep(zoom: number): number {
  let step = GRID_GAP * (Number.isFinite(zoom) && zoom > 0 ? zoom : 1);
  while (step < 14) step *= 2;
  return Math.max(1, Math.round(step));
}

/**
 * How far the dot layer painted at one zoom is scaled before it is painted again: a wheel zoom
 * moves the zoom a little on every frame, and painting the dots afresh each time costs the
 * engine more than the cards when it rasterises in software.
 */
export const GRID_SCALE_RANGE = { least: 0.8, most: 1.25 };

/** Whether the dots painted at zoom `painted` can be scaled to `zoom` instead of painted again. */
export function gridHolds(zoom: number, painted: number): boolean {
  if (!(painted > 0) || !(zoom > 0)) return false;
  const scale = zoom / painted;
  return scale >= GRID_SCALE_RANGE.least && scale <= GRID_SCALE_RANGE.most;
}

/** The dot layer painted at zoom `painted`, placed for the view (x, y, zoom). */
export interface GridLayer {
  /** Pixels between the painted dots. */
  step: number;
  /** The layer's scale and its offset from the view's top left corner, at most one dot step up
   *  and to the left, so that it covers the view. */
  scale: number;
  x: number;
  y: number;
}

export function gridLayer(x: number, y: number, zoom: number, painted: number): GridLayer {
  const step = gridStep(painted);
  const scale = painted > 0 && zoom > 0 ? zoom / painted : 1;
  const shown = step * scale;
  const offset = (v: number) => (Number.isFinite(v) ? ((v % shown) + shown) % shown : 0) - shown;
  return { step, scale, x: offset(x), y: offset(y) };
}
