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
