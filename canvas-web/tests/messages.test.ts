import { describe, expect, it } from 'vitest';
import { Envelope, PageMessenger, WebCanvasCard } from '../src/core/messages';

const card: WebCanvasCard = {
  shapeId: 's1',
  musicKitId: 'm1',
  kind: 'album',
  title: 'T',
  subtitle: 'A',
};
const rich = {
  ...card,
  releaseYear: 1999.5,
  durationSeconds: Infinity,
  albumTitle: undefined,
  notes: 'n',
} as WebCanvasCard;

function envelope(call: (m: PageMessenger) => void): Envelope {
  const out: Envelope[] = [];
  call(new PageMessenger((e) => out.push(JSON.parse(JSON.stringify(e)))));
  expect(out).toHaveLength(1);
  return out[0];
}

describe('page messages', () => {
  it.each<[string, (m: PageMessenger) => void, Envelope]>([
    ['ready', (m) => m.ready(), { type: 'ready' }],
    [
      'canvasMenu',
      (m) =>
        m.canvasMenu({
          id: 3,
          x: 10.5,
          y: 20,
          above: true,
          entries: [
            { title: 'Play', index: 0 },
            { title: '' },
            { title: 'More', children: [{ title: 'Off' }] },
          ],
        }),
      {
        type: 'canvasMenu',
        payload: {
          id: 3,
          x: 10.5,
          y: 20,
          above: true,
          entries: [
            { title: 'Play', index: 0 },
            { title: '' },
            { title: 'More', children: [{ title: 'Off' }] },
          ],
        },
      },
    ],
    [
      'playWorks',
      (m) => m.playWorks([card, card], ['One', 'Two']),
      { type: 'playWorks', payload: { items: [card, card], titles: ['One', 'Two'] } },
    ],
    ['preview', (m) => m.preview(card), { type: 'preview', payload: card }],
    ['stopPreview', (m) => m.stopPreview(), { type: 'stopPreview' }],
    [
      'saveListening',
      (m) => m.saveListening('B', [{ name: 'v' }], []),
      { type: 'saveListening', payload: { board: 'B', views: [{ name: 'v' }], later: [] } },
    ],
    ['playItem', (m) => m.playItem(card), { type: 'playItem', payload: card }],
    [
      'enqueueItem',
      (m) => m.enqueueItem(card, true),
      { type: 'enqueueItem', payload: { item: card, playNext: true } },
    ],
    [
      'playSequence',
      (m) => m.playSequence([card], 'Zone'),
      { type: 'playSequence', payload: { items: [card], contextLabel: 'Zone' } },
    ],
    [
      'playSequence resumed',
      (m) => m.playSequence([card], 'Zone', true),
      { type: 'playSequence', payload: { items: [card], contextLabel: 'Zone', resume: true } },
    ],
    [
      'exportPlaylist',
      (m) => m.exportPlaylist('Mix', [card]),
      { type: 'exportPlaylist', payload: { name: 'Mix', items: [card] } },
    ],
    [
      'openInAppleMusic',
      (m) => m.openInAppleMusic(card),
      { type: 'openInAppleMusic', payload: card },
    ],
    [
      'openExternalUrl',
      (m) => m.openExternalUrl('https://example.org/a'),
      { type: 'openExternalUrl', payload: { url: 'https://example.org/a' } },
    ],
    ['togglePlayPause', (m) => m.togglePlayPause(), { type: 'togglePlayPause' }],
    ['toggleFavorite', (m) => m.toggleFavorite(card), { type: 'toggleFavorite', payload: card }],
    ['cancelQuickSearch', (m) => m.cancelQuickSearch(), { type: 'cancelQuickSearch' }],
    [
      'searchCatalog',
      (m) => m.searchCatalog('miles'),
      { type: 'searchCatalog', payload: { query: 'miles' } },
    ],
    [
      'searchCatalog scoped',
      (m) => m.searchCatalog('miles', 'Albums'),
      { type: 'searchCatalog', payload: { query: 'miles', scope: 'Albums' } },
    ],
    [
      'fetchQuickInsertDefaults',
      (m) => m.fetchQuickInsertDefaults(),
      { type: 'fetchQuickInsertDefaults', payload: {} },
    ],
    [
      'fetchContextualSuggestions',
      (m) => m.fetchContextualSuggestions(card),
      { type: 'fetchContextualSuggestions', payload: card },
    ],
    ['fetchCardTracks', (m) => m.fetchCardTracks(card), { type: 'fetchCardTracks', payload: card }],
    ['researchLibrary', (m) => m.researchLibrary(), { type: 'researchLibrary' }],
    ['openAIPanel', (m) => m.openAIPanel(), { type: 'openAIPanel' }],
    ['mapVisible', (m) => m.mapVisible(false), { type: 'mapVisible', payload: false }],
    [
      'sidePanels',
      (m) => m.sidePanels(352.4, 703.6),
      { type: 'sidePanels', payload: { left: 352, right: 704 } },
    ],
    [
      'mapRequest',
      (m) => m.mapRequest({ id: 'r', kind: 'album', axes: [], ids: ['a', 'a', 'b'] }),
      { type: 'mapRequest', payload: { id: 'r', kind: 'album', axes: [], ids: ['a', 'b'] } },
    ],
    ['addFavoritesToBoard', (m) => m.addFavoritesToBoard(), { type: 'addFavoritesToBoard' }],
    [
      'copyLinerNotes',
      (m) => m.copyLinerNotes('text'),
      { type: 'copyLinerNotes', payload: { text: 'text' } },
    ],
    [
      'curateFromSearch',
      (m) => m.curateFromSearch(''),
      { type: 'curateFromSearch', payload: { prompt: '' } },
    ],
    [
      'promptAIPopulate',
      (m) => m.promptAIPopulate('Bristol'),
      { type: 'promptAIPopulate', payload: { prompt: 'Bristol' } },
    ],
    [
      'selectionChanged',
      (m) => m.selectionChanged([card]),
      { type: 'selectionChanged', payload: { selectedItems: [card] } },
    ],
    [
      'snapshotChanged',
      (m) => m.snapshotChanged({ boardId: 'B', snapshotJSON: '{}', itemCount: 2, edited: false }),
      {
        type: 'snapshotChanged',
        payload: { boardId: 'B', snapshotJSON: '{}', itemCount: 2, edited: false },
      },
    ],
    [
      'requestAIAction',
      (m) => m.requestAIAction('bridge', [card], 'e1', 'Albums'),
      {
        type: 'requestAIAction',
        payload: { action: 'bridge', items: [card], edgeId: 'e1', mix: 'Albums' },
      },
    ],
    [
      'requestAIAction plain',
      (m) => m.requestAIAction('legacy', []),
      { type: 'requestAIAction', payload: { action: 'legacy', items: [] } },
    ],
  ])('%s', (_name, call, expected) => {
    expect(envelope(call)).toEqual(expected);
  });

  it('sends cards the app can decode: integral years, finite numbers, no nulls', () => {
    const e = envelope((m) => m.playItem(rich));
    expect(e.payload).toEqual({ ...card, notes: 'n' });
  });

  it('fills every required evidence text so a thin item does not void the selection', () => {
    const e = envelope((m) =>
      m.selectionChanged([], {
        edgeId: 'e',
        sourceTitle: 'a',
        targetTitle: 'b',
        label: '',
        curatorNote: '',
        confidence: NaN,
        evidence: [{ quote: 'q' } as never],
      }),
    );
    const sel = (e.payload as { selectedEdge: Record<string, unknown> }).selectedEdge;
    expect(sel).not.toHaveProperty('confidence');
    expect(sel.evidence).toEqual([
      {
        speaker: '',
        quote: 'q',
        context: '',
        sourceUrl: '',
        sourceTitle: '',
        publisher: '',
        publishedAt: '',
        relationType: '',
        directness: '',
        artistWork: '',
        subjectWork: '',
      },
    ]);
  });

  it.each([
    'http://example.org',
    'javascript:alert(1)',
    'https://localhost/x',
    'https://user:pw@example.org',
    'mailto:a@b.c',
    'not a url',
  ])('does not send the link %s', (url) => {
    const out: Envelope[] = [];
    expect(new PageMessenger((e) => out.push(e)).openExternalUrl(url)).toBe(false);
    expect(out).toEqual([]);
  });
});
