import { describe, expect, it } from 'vitest';
import { plural, resultCounts } from '../src/core/counts';
import { ResultSummary } from '../src/core/results';

const summary = (counts: Partial<ResultSummary>): ResultSummary => ({
  kind: 'findings',
  action: 'legacy',
  title: 'Legacy',
  added: 0,
  zones: 0,
  connected: 0,
  merged: 0,
  notes: [],
  focusIds: [],
  payload: {},
  ...counts,
});

describe('count texts', () => {
  it.each([
    [0, '0 sources'],
    [1, '1 source'],
    [2, '2 sources'],
    [11, '11 sources'],
  ])('say %i with its noun in the right number', (n, text) => {
    expect(plural(n, 'source', 'sources')).toBe(text);
  });

  it.each([
    ['nothing', {}, ''],
    ['one card', { added: 1 }, '1 card added'],
    ['cards and zones', { added: 8, zones: 3 }, '8 cards and 3 zones added'],
    ['one zone alone', { zones: 1 }, '1 zone added'],
    ['one connection', { connected: 1 }, '1 connection'],
    [
      'two findings on one connection',
      { connected: 1, findings: [{}, {}] },
      '1 connection · 2 findings',
    ],
    ['a finding on a connection already there', { findings: [{}] }, '1 finding'],
    ['an essay, whose findings are not listed', { kind: 'essay', findings: [{}] }, ''],
    [
      'everything',
      { added: 2, zones: 1, connected: 3, merged: 1 },
      '2 cards and 1 zone added · 3 connections · 1 already on the board',
    ],
  ])('of a result that adds %s', (_name, counts, text) => {
    expect(resultCounts(summary(counts))).toBe(text);
  });
});
