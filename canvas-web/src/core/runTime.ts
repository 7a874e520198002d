// When a research run was made, as the research library says it.

import { JsonObject, isObject, str } from './types';

/**
 * The day and the time of day of a run, in the reader's locale ("Jan 2, 2026, 10:00 AM"): two
 * runs of one kind on one day tell apart by their time. Empty when the run has no readable date.
 */
export function runTime(row: JsonObject): string {
  const run = isObject(row.run) ? row.run : {};
  const d = new Date(str(run.date));
  return Number.isNaN(d.getTime())
    ? ''
    : d.toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });
}
