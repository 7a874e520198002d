// The count texts the page shows. Every number shown with a noun goes through plural(), so
// "1 source" and "2 sources" never mix up.

import { ResultSummary } from './results';

/** A count with its noun in the right number: "1 card", "2 cards", "0 cards". */
export function plural(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

/** Joins parts as a sentence says them: "a", "a and b", "a, b and c". */
function andList(parts: string[]): string {
  return parts.length <= 1
    ? (parts[0] ?? '')
    : `${parts.slice(0, -1).join(', ')} and ${parts[parts.length - 1]}`;
}

/**
 * What a result did to the board, as the research panel says it: "8 cards and 3 zones added ·
 * 5 connections · 1 already on the board". Findings are counted as listed beside the
 * connections, since several may land on one connection ("1 connection · 2 findings").
 * Empty when it did nothing.
 */
export function resultCounts(s: ResultSummary): string {
  const added = andList(
    [
      s.added ? plural(s.added, 'card', 'cards') : '',
      s.zones ? plural(s.zones, 'zone', 'zones') : '',
    ].filter(Boolean),
  );
  return [
    added ? `${added} added` : '',
    s.connected ? plural(s.connected, 'connection', 'connections') : '',
    s.merged ? `${s.merged} already on the board` : '',
    s.kind === 'findings' && s.findings?.length
      ? plural(s.findings.length, 'finding', 'findings')
      : '',
  ]
    .filter(Boolean)
    .join(' · ');
}
