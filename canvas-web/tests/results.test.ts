import { describe, expect, it } from 'vitest';
import { BOARD_A, doc, makePage, music } from './helpers';

function loaded() {
  const t = makePage();
  t.page.loadBoard(
    BOARD_A,
    doc([
      music('a', 'Start', { kind: 'artist' }),
      { ...music('b', 'End'), position: { x: 900, y: 0 } },
    ]),
    undefined,
  );
  return t;
}

describe('research results on the board', () => {
  it('lays a lineage bridge out as a path from the first card to the second', () => {
    const { page } = loaded();
    page.researchResult({
      mode: 'bridge',
      action: 'bridge',
      sourceShapeId: 'a',
      targetShapeId: 'b',
      steps: [
        {
          musicKitId: 's1',
          kind: 'album',
          title: 'Step one',
          subtitle: 'X',
          notes: 'first',
          edgeLabel: 'toured with',
          participants: [],
          relationType: 'collaboration',
        },
        {
          musicKitId: 's2',
          kind: 'song',
          title: 'Step two',
          subtitle: 'Y',
          notes: '',
          edgeLabel: 'covered',
          participants: [],
          relationType: 'cover',
        },
      ],
      finalEvidence: [{ sourceUrl: 'https://example.org/f', quote: 'q' }],
      finalEdgeLabel: 'produced',
      finalCuratorNote: 'closing the loop',
    });
    const id = (mk: string) => page.nodes.find((n) => n.data.musicKitId === mk)!.id;
    const chain = page.edges.map((e) => [e.source, e.target, e.data?.label]);
    expect(chain).toEqual([
      ['a', id('s1'), 'toured with'],
      [id('s1'), id('s2'), 'covered'],
      [id('s2'), 'b', 'produced'],
    ]);
    expect(page.edges[2].data).toMatchObject({
      curatorNote: 'closing the loop',
      researchAction: 'bridge',
      evidence: [{ quote: 'q' }],
    });
    const xs = ['a', id('s1'), id('s2'), 'b'].map((i) => page.model.nodeById(i)!.position.x);
    expect([...xs].sort((p, q) => p - q)).toEqual(xs);
  });

  it('points each influence at the card it influenced, with its label, confidence and evidence', () => {
    const { page } = loaded();
    page.researchResult({
      mode: 'researchInfluences',
      action: 'influences',
      sourceShapeId: 'b',
      subjectArtist: 'Artist',
      influences: [
        {
          artist: { musicKitId: 'i1', kind: 'artist', title: 'Elder', subtitle: 'Influence' },
          confidence: 0.7,
          independentSourceCount: 3,
          relationLabel: 'Explicit Influence',
          curatorNote: 'said so',
          evidence: [{ speaker: 'S', quote: 'q' }],
        },
        {
          artist: { musicKitId: 'mk-a', kind: 'artist', title: 'Start', subtitle: '' },
          confidence: 0.4,
          independentSourceCount: 1,
          relationLabel: 'Admiration',
          curatorNote: '',
          evidence: [],
        },
      ],
    });
    const elder = page.nodes.find((n) => n.data.musicKitId === 'i1')!;
    expect(page.edges.find((e) => e.source === elder.id)).toMatchObject({
      target: 'b',
      data: {
        label: 'Explicit Influence',
        confidence: 0.7,
        independentSourceCount: 3,
        curatorNote: 'said so',
        researchAction: 'influences',
      },
    });
    // An influence already on the board is connected, not doubled.
    expect(page.nodes.filter((n) => n.data.musicKitId === 'mk-a')).toHaveLength(1);
    expect(page.edges.some((e) => e.source === 'a' && e.target === 'b')).toBe(true);
    expect(page.ui.get().research?.title).toBe('Influences on Artist');
  });

  it.each([
    ['an error', { action: 'legacy', error: 'No key' }, 'error'],
    ['the library', { action: 'history', history: [{ action: 'roots' }], shared: [] }, 'history'],
    [
      'liner notes',
      {
        action: 'liner',
        findings: [],
        essay: 'Words [1].',
        references: [{ sourceUrl: 'https://example.org' }],
      },
      'essay',
    ],
    [
      'a kind not known yet',
      { action: 'future', mode: 'constellation', stars: [] },
      'constellation',
    ],
  ])('shows %s without touching the board', (_n, payload, kind) => {
    const { page } = loaded();
    const before = page.model.getState();
    page.researchResult(payload);
    expect(page.ui.get().research?.kind).toBe(kind);
    expect(page.nodes).toBe(before.nodes);
    expect(page.edges).toBe(before.edges);
    expect(page.model.getState().canUndo).toBe(false);
  });
});

describe('adding music from search', () => {
  it('asks for defaults, searches, shows the answers and cancels when closed', () => {
    const { page, ofType } = loaded();
    page.openSearch('catalog');
    expect(ofType('fetchQuickInsertDefaults').at(-1)?.payload).toEqual({ scope: 'All' });
    page.searchCatalog('blue', 'Albums');
    expect(ofType('searchCatalog').at(-1)?.payload).toEqual({ query: 'blue', scope: 'Albums' });
    page.receiveSearchResults(
      [{ musicKitId: 'x1', kind: 'album', title: 'Blue', subtitle: 'J' }],
      true,
      false,
    );
    expect(page.ui.get().search).toMatchObject({ loading: true, results: [{ musicKitId: 'x1' }] });
    page.receiveSearchResults(
      [
        { musicKitId: 'x1', kind: 'album', title: 'Blue', subtitle: 'J' },
        { musicKitId: 'x2', kind: 'song', title: 'Blue 2', subtitle: 'J' },
      ],
      false,
      false,
    );
    expect(page.ui.get().search?.loading).toBe(false);
    page.addSearchResult(page.ui.get().search!.results[0]);
    const added = page.nodes.find((n) => n.data.musicKitId === 'x1')!;
    expect(added.data).toMatchObject({
      kind: 'album',
      title: 'Blue',
      artworkUrl: 'lirn-art://item/x1',
    });
    page.closeSearch();
    expect(ofType('cancelQuickSearch')).toHaveLength(1);
    // Answers that arrive after closing are dropped.
    page.receiveSearchResults([{ musicKitId: 'late' }], false, false);
    expect(page.ui.get().search).toBeNull();
  });

  it('adds an item the app sends at the view point it names', () => {
    const { page } = loaded();
    page.port = { ...page.port, screenToFlow: (p) => ({ x: p.x * 2, y: p.y * 2 }) };
    page.addMusicItem(
      { musicKitId: 'd1', kind: 'playlist', title: 'Dropped', subtitle: '', artworkUrl: '' },
      120,
      80,
    );
    const n = page.nodes.find((x) => x.data.musicKitId === 'd1')!;
    expect(n.position).toEqual({ x: 216, y: 140 });
    expect(n.data.artworkUrl).toBe('');
    expect(n.selected).toBe(true);
  });
});
