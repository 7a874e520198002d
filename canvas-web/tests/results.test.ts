import { describe, expect, it } from 'vitest';
import { resultCounts } from '../src/core/counts';
import { PageController } from '../src/core/page';
import { essayWithSources, reopenedRun } from '../src/core/results';
import { runTime } from '../src/core/runTime';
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

  it('puts influences on a ring round their card, each on its own spot of it', () => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, doc([music('a', 'Start', { kind: 'artist' })]), undefined);
    page.researchResult({
      mode: 'researchInfluences',
      action: 'influences',
      sourceShapeId: 'a',
      subjectArtist: 'Start',
      influences: [1, 2, 3, 4].map((i) => ({
        artist: { musicKitId: `i${i}`, kind: 'artist', title: `Elder ${i}`, subtitle: '' },
        relationLabel: 'Explicit Influence',
        evidence: [],
      })),
    });
    // A quarter turn apart round the card, starting straight above it (the card is at the
    // origin and as big as they are, so their places are their centres' offsets from its own).
    const places = page.nodes.filter((n) => n.id !== 'a').map((n) => [n.position.x, n.position.y]);
    expect(places).toEqual([
      [0, -180],
      [300, 0],
      [0, 180],
      [-300, 0],
    ]);
  });

  it('connects an influence already on the board as one of its albums to that album', () => {
    const { page } = makePage();
    page.loadBoard(
      BOARD_A,
      doc([
        music('bjork', 'Debut', { kind: 'album', subtitle: 'Björk' }),
        { ...music('eno', 'Another Green World', { kind: 'album', subtitle: 'Brian Eno' }) },
      ]),
      undefined,
    );
    page.researchResult({
      mode: 'researchInfluences',
      action: 'influences',
      sourceShapeId: 'bjork',
      subjectArtist: 'Björk',
      influences: [
        {
          artist: { musicKitId: 'x1', kind: 'artist', title: 'Brian Eno', subtitle: '' },
          relationLabel: 'Formative listening',
          evidence: [],
        },
        {
          artist: { musicKitId: 'x2', kind: 'artist', title: 'Kate Bush', subtitle: '' },
          relationLabel: 'Explicit Influence',
          evidence: [],
        },
      ],
      run: { warnings: ['2 influences had no album in Apple Music.'] },
    });
    expect(page.nodes).toHaveLength(3);
    expect(page.edges.find((e) => e.source === 'eno')).toMatchObject({
      target: 'bjork',
      data: { label: 'Formative listening' },
    });
    const s = page.ui.get().research!;
    expect(resultCounts(s)).toBe('1 card added · 2 connections · 1 already on the board');
    expect(s.notes).toEqual(['2 influences had no album in Apple Music.']);
  });

  const favourites = (musicKitIds: string[]) => ({
    mode: 'curateBoard',
    zones: [{ title: 'Favorite Songs', subtitle: 'From Apple Music' }],
    items: musicKitIds.map((id) => ({
      musicKitId: id,
      kind: 'song',
      title: `Song ${id}`,
      subtitle: 'Artist',
      zoneTitle: 'Favorite Songs',
      x: 0,
      y: 0,
    })),
    edges: [],
  });

  it.each([
    ['every favourite is on the board already', ['mk-b'], 0, 0],
    ['some favourites are new', ['mk-b', 'new-1'], 1, 1],
  ])('draws a zone only around new cards: %s', (_n, ids, zones, cards) => {
    const { page } = loaded();
    const before = page.nodes.length;
    page.applyAIGeneration(favourites(ids));
    expect(page.nodes.filter((n) => n.type === 'frame')).toHaveLength(zones);
    expect(page.nodes.length - before).toBe(zones + cards);
  });

  it('titles cards the app adds without research in words, not by their mode', () => {
    const { page } = loaded();
    page.applyAIGeneration(favourites(['new-1']));
    expect(page.ui.get().research!.title).toBe('Added to the board');
  });

  it('counts the zones of a curated board apart from its cards', () => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, doc([]), undefined);
    const items = Array.from({ length: 8 }, (_, i) => ({
      musicKitId: `c${i}`,
      kind: 'album',
      title: `Album ${i}`,
      subtitle: 'Band',
      zoneTitle: `Zone ${i % 3}`,
    }));
    page.researchResult({
      mode: 'curateBoard',
      action: 'curate',
      zones: [0, 1, 2].map((i) => ({ title: `Zone ${i}` })),
      items,
      edges: [],
    });
    expect(resultCounts(page.ui.get().research!)).toBe('8 cards and 3 zones added');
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

describe('a result on a pair already connected', () => {
  it('keeps what the connection says and adds its evidence', () => {
    const { page } = loaded();
    const credit = { sourceUrl: 'https://example.org/credits', publisher: 'Credits DB' };
    page.researchResult({
      action: 'missing',
      findings: [
        {
          ids: ['a', 'b'],
          label: 'shared drummer',
          detail: 'The same drummer.',
          relationType: 'credit',
          evidence: [credit],
          confidence: 0.5,
        },
      ],
    });
    page.researchResult({
      action: 'guide',
      findings: [
        {
          ids: ['a', 'b'],
          label: 'listen for the brushes',
          detail: 'Play one, then the other.',
          relationType: 'comparison',
          listen: 'The snare.',
          confidence: 0.7,
        },
      ],
    });
    expect(page.edges).toHaveLength(1);
    const data = page.edges[0].data ?? {};
    expect(data.label).toBe('shared drummer');
    expect(data.curatorNote).toBe('The same drummer.');
    expect(data.relationType).toBe('credit');
    expect(data.researchAction).toBe('missing');
    // What was not said yet is added, and a new measure replaces the old one.
    expect(data.listen).toBe('The snare.');
    expect(data.confidence).toBe(0.7);
    expect(data.evidence).toEqual([credit]);
  });
  it('counts both findings when the second lands on the connection the first made', () => {
    const { page } = loaded();
    const finding = (label: string, sourceUrl: string) => ({
      ids: ['a', 'b'],
      label,
      detail: label,
      evidence: [{ sourceUrl, publisher: 'Wax' }],
    });
    page.researchResult({
      action: 'missing',
      findings: [
        finding('same studio', 'https://example.org/studio'),
        finding('same label', 'https://example.org/label'),
      ],
    });
    expect(page.edges).toHaveLength(1);
    expect(page.edges[0].data?.evidence).toHaveLength(2);
    expect(resultCounts(page.ui.get().research!)).toBe('1 connection · 2 findings');
  });
  it.each([
    [
      'influences of the same card asked again',
      () => ({
        mode: 'researchInfluences',
        action: 'influences',
        sourceShapeId: 'b',
        subjectArtist: 'End',
        influences: [
          {
            artist: { musicKitId: '', kind: 'artist', title: 'Start', subtitle: 'Influence' },
            confidence: 0.66,
            independentSourceCount: 2,
            relationLabel: 'Reported Influence',
            curatorNote: 'Brushed snare.',
            evidence: [
              { speaker: 'S', quote: 'We played them.', sourceUrl: 'https://example.org/i' },
              { speaker: 'P', quote: 'They grew up on them.', sourceUrl: 'https://example.org/f' },
            ],
          },
        ],
      }),
    ],
    [
      'a finding of the same source found again',
      () => ({
        action: 'missing',
        findings: [
          {
            ids: ['a', 'b'],
            label: 'credited',
            detail: 'Named them.',
            evidence: [{ sourceUrl: 'https://example.org/legacy', publisher: 'Wax' }],
          },
        ],
      }),
    ],
  ])('keeps one of each cited statement when a run finds it again: %s', (_, payload) => {
    const { page } = loaded();
    page.researchResult(payload());
    const once = page.edges[0].data?.evidence;
    page.researchResult(payload());
    expect(page.edges).toHaveLength(1);
    expect(page.edges[0].data?.evidence).toEqual(once);
  });
});

describe('a past run opened from the research library', () => {
  it.each([
    [
      'a curated board',
      {
        mode: 'curateBoard',
        action: 'curate',
        zones: [{ title: 'Roots' }],
        items: [
          { kind: 'album', title: 'Harbour Lights', subtitle: 'Nova Quartet', zoneTitle: 'Roots' },
          { kind: 'song', title: 'Glasshouse', subtitle: 'The Paper Moons', notes: 'Bright.' },
        ],
        edges: [],
      },
      [
        { title: 'Harbour Lights', detail: 'Nova Quartet' },
        { title: 'Glasshouse', detail: 'The Paper Moons · Bright.' },
      ],
    ],
    [
      'influences',
      {
        mode: 'researchInfluences',
        action: 'influences',
        sourceShapeId: 'a',
        influences: [{ artist: { kind: 'artist', title: 'Trio' }, relationLabel: 'Influence' }],
      },
      [{ title: 'Trio', detail: 'Influence' }],
    ],
    ['liner notes', { action: 'liner', findings: [], essay: 'Words.' }, undefined],
  ])('shows what %s brought and counts nothing as added', (_n, row, items) => {
    const { page } = loaded();
    const before = page.model.getState();
    const s = reopenedRun(row, page.nodes, page.edges);
    expect(s.items).toEqual(items);
    expect(resultCounts(s)).toBe('');
    expect(page.nodes).toBe(before.nodes);
  });

  const libraryRow = { mode: 'bridge', action: 'bridge', steps: [{ title: 'Step one' }] };
  const openFromLibrary = () => {
    const t = loaded();
    t.page.researchResult({ action: 'history', history: [libraryRow], shared: [] });
    t.page.reopenResearchRun(libraryRow);
    return t;
  };

  it.each([
    ['its back control', (page: PageController) => page.backToResearchLibrary()],
    ['Escape', (page: PageController) => page.dismiss()],
  ])('goes back to the library by %s, and from there no further', (_n, back) => {
    const { page } = openFromLibrary();
    expect(page.ui.get().research?.items).toEqual([{ title: 'Step one', detail: '' }]);
    page.select(['a']);
    back(page);
    const shown = page.ui.get().research;
    expect(shown?.kind).toBe('history');
    expect(shown?.history).toEqual([libraryRow]);
    // The selection is left to the next Escape; the library stays until it is closed.
    expect(page.nodes.find((n) => n.id === 'a')?.selected).toBe(true);
    page.backToResearchLibrary();
    expect(page.ui.get().research?.kind).toBe('history');
  });

  it('keeps the way back through a second run opened after the first', () => {
    const { page } = openFromLibrary();
    page.backToResearchLibrary();
    page.reopenResearchRun({ action: 'liner', findings: [], essay: 'Words.' });
    page.dismiss();
    expect(page.ui.get().research?.kind).toBe('history');
  });
});

describe('when a run in the research library was made', () => {
  const row = (date: string) => ({ action: 'roots', run: { date } });
  const shortTime = (date: string) =>
    new Date(date).toLocaleTimeString(undefined, { timeStyle: 'short' });

  it('tells two runs of one day apart by their time', () => {
    const morning = runTime(row('2026-01-02T10:00:00Z'));
    const evening = runTime(row('2026-01-02T15:30:00Z'));
    expect(morning).not.toBe(evening);
    expect(morning).toContain(shortTime('2026-01-02T10:00:00Z'));
    expect(evening).toContain(shortTime('2026-01-02T15:30:00Z'));
  });

  it.each([
    ['no run', { action: 'roots' }],
    ['no date', { action: 'roots', run: {} }],
    ['a date that does not read', row('yesterday')],
  ])('says nothing of a row with %s', (_n, r) => {
    expect(runTime(r)).toBe('');
  });
});

describe('where results land', () => {
  // A view 1200 by 800 showing the board from (-100, -120) at zoom 1: the result panel covers
  // its right 364 pixels and the toolbar its top 56.
  function inView(nodes: unknown[]) {
    const t = makePage();
    const fits: { ids?: string[]; inset?: { top: number; right: number } }[] = [];
    t.page.port = {
      fitView: (ids, inset) => fits.push({ ids, inset }),
      zoomIn() {},
      zoomOut() {},
      setViewport() {},
      getViewport: () => ({ x: 100, y: 120, zoom: 1 }),
      screenToFlow: (p) => ({ x: p.x - 100, y: p.y - 120 }),
      viewCenter: () => ({ x: 500, y: 280 }),
      size: () => ({ width: 1200, height: 800 }),
    };
    t.page.loadBoard(BOARD_A, doc(nodes), undefined);
    return { ...t, fits };
  }
  // Cards over every spot of the view.
  const wall = () => {
    const cards = [];
    for (let y = -200; y < 800; y += 110)
      for (let x = -300; x < 1300; x += 276)
        cards.push({ ...music(`w${x}_${y}`, 'Wall'), position: { x, y } });
    return cards;
  };
  const clear = { x0: -100, y0: -64, x1: 1200 - 364 - 100, y1: 680 };
  const influences = (n: number) => ({
    mode: 'researchInfluences',
    action: 'influences',
    sourceShapeId: 'a',
    subjectArtist: 'Artist',
    influences: Array.from({ length: n }, (_, i) => ({
      artist: { musicKitId: `i${i}`, kind: 'artist', title: `Elder ${i}`, subtitle: '' },
      relationLabel: 'Explicit Influence',
      evidence: [],
    })),
  });

  it('puts new cards in free space in view, clear of the result panel, and leaves the view', () => {
    const { page, fits } = inView([{ ...music('a', 'Start'), position: { x: 200, y: 40 } }]);
    page.researchResult(influences(4));
    const added = page.nodes.filter((n) => n.id !== 'a');
    expect(added).toHaveLength(4);
    for (const n of added) {
      expect(n.position.x, n.id).toBeGreaterThanOrEqual(clear.x0);
      expect(n.position.y, n.id).toBeGreaterThanOrEqual(clear.y0);
      expect(n.position.x + 248, n.id).toBeLessThanOrEqual(clear.x1);
      expect(n.position.y + 88, n.id).toBeLessThanOrEqual(clear.y1);
    }
    expect(fits).toEqual([]);
  });

  it('moves the view to the results, clear of the panel, when the view has no room', () => {
    const { page, fits } = inView([
      { ...music('a', 'Start'), position: { x: 200, y: 40 } },
      ...wall(),
    ]);

    page.researchResult(influences(2));
    expect(fits).toHaveLength(1);
    expect(fits[0].inset).toEqual({ top: 56, right: 364 });
    expect(fits[0].ids).toContain('a');
  });

  it('puts an item from the palette in view, and follows it when the view is full', () => {
    const item = { musicKitId: 'p1', kind: 'song', title: 'From the palette', subtitle: 'X' };
    const open = inView([]);
    open.page.addMusicItem(item);
    expect(open.fits).toEqual([]);
    const full = inView(wall());
    full.page.addMusicItem(item);
    const added = full.page.nodes.find((n) => n.data.musicKitId === 'p1')!;
    expect(full.fits).toEqual([{ ids: [added.id], inset: { top: 56, right: 0 } }]);
  });
});

describe('new cards beside a section', () => {
  // A section round two cards with some room below them, as a zone the user drew may have.
  const section = {
    id: 'zone',
    type: 'frame',
    position: { x: -28, y: -120 },
    width: 900,
    height: 368,
    zIndex: -1,
    data: { title: 'Ambient' },
  };
  const board = [section, music('a', 'One'), { ...music('b', 'Two'), position: { x: 320, y: 0 } }];
  const item = (id: string) => ({
    musicKitId: id,
    kind: 'artist',
    title: `Root ${id}`,
    subtitle: '',
  });
  const crosses = (n: { position: { x: number; y: number } }) => {
    const x0 = section.position.x;
    const y0 = section.position.y;
    const [x1, y1] = [x0 + section.width, y0 + section.height];
    const [l, t, r, b] = [n.position.x, n.position.y, n.position.x + 248, n.position.y + 88];
    const inside = l >= x0 && t >= y0 && r <= x1 && b <= y1;
    const outside = r <= x0 || l >= x1 || b <= y0 || t >= y1;
    return !inside && !outside;
  };

  it.each([
    [
      'the shared root of two of its cards',
      { action: 'roots', findings: [{ ids: ['a', 'b'], item: item('r1'), label: 'Shared root' }] },
    ],
    [
      'the legacy of one of its cards',
      { action: 'legacy', findings: [{ ids: ['a'], item: item('l1'), label: 'Legacy' }] },
    ],
    [
      'the influences on one of its cards',
      {
        mode: 'researchInfluences',
        action: 'influences',
        sourceShapeId: 'b',
        subjectArtist: 'Two',
        influences: [1, 2, 3, 4, 5].map((i) => ({
          artist: item(`i${i}`),
          relationLabel: 'Explicit Influence',
          evidence: [],
        })),
      },
    ],
  ])('never lies across its edge: %s', (_n, payload) => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, doc(board), undefined);
    page.researchResult(payload);
    const added = page.nodes.filter((n) => !['zone', 'a', 'b'].includes(n.id));
    expect(added.length).toBeGreaterThan(0);
    for (const n of added)
      expect(crosses(n), `${n.data.title} at ${n.position.x},${n.position.y}`).toBe(false);
  });

  it.each([
    ['One', 'a'],
    ['Two', 'b'],
  ])('never lies across its edge: music suggested for "%s" and added from search', (_title, id) => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, doc(board), undefined);
    page.search.openSuggestions(page.nodes.find((n) => n.id === id)!);
    page.search.addResult(item('s1'));
    const added = page.nodes.find((n) => n.data.musicKitId === 's1')!;
    expect(crosses(added), `at ${added.position.x},${added.position.y}`).toBe(false);
  });
});

describe('adding music from search', () => {
  it('asks for defaults, searches, shows the answers and cancels when closed', () => {
    const { page, ofType } = loaded();
    page.search.open('catalog');
    expect(ofType('fetchQuickInsertDefaults').at(-1)?.payload).toEqual({ scope: 'All' });
    page.search.query('blue', 'Albums');
    expect(ofType('searchCatalog').at(-1)?.payload).toEqual({ query: 'blue', scope: 'Albums' });
    page.search.receiveResults(
      [{ musicKitId: 'x1', kind: 'album', title: 'Blue', subtitle: 'J' }],
      true,
      false,
    );
    expect(page.ui.get().search).toMatchObject({ loading: true, results: [{ musicKitId: 'x1' }] });
    page.search.receiveResults(
      [
        { musicKitId: 'x1', kind: 'album', title: 'Blue', subtitle: 'J' },
        { musicKitId: 'x2', kind: 'song', title: 'Blue 2', subtitle: 'J' },
      ],
      false,
      false,
    );
    expect(page.ui.get().search?.loading).toBe(false);
    page.search.addResult(page.ui.get().search!.results[0]);
    const added = page.nodes.find((n) => n.data.musicKitId === 'x1')!;
    expect(added.data).toMatchObject({
      kind: 'album',
      title: 'Blue',
      artworkUrl: 'lirn-art://item/x1',
    });
    page.search.close();
    expect(ofType('cancelQuickSearch')).toHaveLength(1);
    // Answers that arrive after closing are dropped.
    page.search.receiveResults([{ musicKitId: 'late' }], false, false);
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

describe('an essay as it leaves the panel', () => {
  it.each([
    ['without sources, as it is', [], 'Warm.'],
    [
      'with a source named by its publisher or title, or only by its link',
      [
        { sourceUrl: 'https://example.org/a', publisher: 'Wax' },
        { sourceUrl: 'https://example.org/b' },
        { sourceTitle: 'Sleeve notes' },
      ],
      'Warm.\n\n[1] Wax — https://example.org/a\n[2] https://example.org/b\n[3] Sleeve notes',
    ],
  ])('%s', (_name, refs, text) => {
    expect(essayWithSources('Warm.', refs)).toBe(text);
  });
});
