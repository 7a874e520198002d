import { describe, expect, it, vi } from 'vitest';
import { LirnBridge, installBridge } from '../src/core/bridge';
import { BOARD_A, BOARD_B, doc, makePage, music } from './helpers';

const FUNCTIONS = [
  // called by the bridge object
  'loadBoard',
  'setTheme',
  'setReduceMotion',
  'takePendingSnapshot',
  'canDiscardDraft',
  'getManifest',
  'getCardContext',
  'finishMenu',
  'setActivity',
  'listeningState',
  'hydrateCards',
  'researchBoard',
  'focusShape',
  'addMusicItem',
  'setFavorites',
  'addMusicItems',
  'toggleMap',
  'embeddingKeyChanged',
  'receiveSearchResults',
  'receiveCardTracks',
  'applyAIGeneration',
  'researchResult',
  'mapResult',
  'previewStatus',
  // called by menus, research, the assistant and playback
  'addNote',
  'addFrame',
  'openListening',
  'zoomToFit',
  'zoomIn',
  'zoomOut',
  'openBoardSearch',
  'dismissResearch',
  'clearResearchSelection',
  'setNowPlaying',
  'researchContext',
];

function setup() {
  const t = makePage();
  const win: { lirnBridge?: LirnBridge } = {};
  installBridge(win, t.page);
  return { ...t, bridge: win.lirnBridge! };
}

const evidence = {
  speaker: 'Producer',
  quote: 'We copied that drum sound.',
  sourceUrl: 'https://example.org/i',
  sourceTitle: 'Interview',
};
const board = () =>
  doc(
    [
      music('a', 'One'),
      music('b', 'Two', { kind: 'artist', title: 'Two' }),
      { id: 'n', type: 'note', position: { x: 0, y: 400 }, data: { text: 'Idea\nmore' } },
    ],
    [
      {
        id: 'e',
        source: 'a',
        target: 'b',
        type: 'evidence',
        data: { label: 'sampled', curatorNote: 'why', evidence: [evidence] },
      },
    ],
  );

describe('window.lirnBridge', () => {
  it('offers every function the app calls, then posts ready', () => {
    const { bridge, posted } = setup();
    for (const name of FUNCTIONS)
      expect(typeof (bridge as unknown as Record<string, unknown>)[name], name).toBe('function');
    expect(posted.map((m) => m.type)).toEqual(['ready']);
  });

  it('answers the awaited calls synchronously with plain JSON', () => {
    const { bridge } = setup();
    bridge.loadBoard(BOARD_A, board());
    const manifest = bridge.getManifest();
    expect(JSON.parse(JSON.stringify(manifest))).toEqual(manifest);
    expect(manifest.map((m) => [m.shapeId, m.kind])).toEqual([
      ['a', 'song'],
      ['b', 'artist'],
      ['n', 'note'],
    ]);
    expect(manifest[0]).toMatchObject({ x: 0, y: 0, w: 248, h: 88, musicKitId: 'mk-a' });

    const ctx = bridge.getCardContext({ shapeId: '', musicKitId: 'mk-a', title: '' });
    expect(ctx).toMatchObject({
      shapeId: 'a',
      notes: '',
      connections: [
        {
          edgeId: 'e',
          direction: 'outgoing',
          label: 'sampled',
          quote: evidence.quote,
          speaker: 'Producer',
          neighborShapeId: 'b',
          neighborKind: 'artist',
        },
      ],
    });
    expect(bridge.getCardContext({ shapeId: 'nothing' })).toBeNull();

    const rc = bridge.researchContext(['a', 'missing']);
    expect(rc.entities).toEqual([
      {
        id: 'a',
        title: 'One',
        kind: 'song',
        subtitle: 'Artist',
        artist: 'Artist',
        musicKitId: 'mk-a',
      },
    ]);
    expect(rc.references).toEqual([expect.objectContaining({ sourceUrl: evidence.sourceUrl })]);
    expect(bridge.canDiscardDraft(BOARD_A)).toBe(false);
    expect(bridge.takePendingSnapshot()).toBeNull();
  });

  it('reports a selected connection with its evidence', () => {
    const { page, bridge, ofType } = setup();
    bridge.loadBoard(BOARD_A, board());
    page.select([], 'e');
    const sel = ofType('selectionChanged').at(-1)!.payload as {
      selectedItems: unknown[];
      selectedEdge: Record<string, unknown>;
    };
    expect(sel.selectedItems).toEqual([]);
    expect(sel.selectedEdge).toMatchObject({
      edgeId: 'e',
      sourceTitle: 'One',
      targetTitle: 'Two',
      label: 'sampled',
      curatorNote: 'why',
    });
    expect((sel.selectedEdge.evidence as unknown[])[0]).toMatchObject({
      ...evidence,
      context: '',
      publisher: '',
    });
    page.select(['a', 'n']);
    const cards = (
      ofType('selectionChanged').at(-1)!.payload as {
        selectedItems: { shapeId: string; kind: string }[];
      }
    ).selectedItems;
    expect(cards.map((c) => [c.shapeId, c.kind])).toEqual([
      ['a', 'song'],
      ['n', 'note'],
    ]);
  });

  it('runs the chosen entry of a context menu once, and nothing on dismissal', () => {
    const { page, bridge, ofType } = setup();
    let ran = 0;
    page.menus.open(5, 6, false, [
      { title: 'Off' },
      { title: 'Go', action: () => ran++ },
      { title: '' },
    ]);
    const req = ofType('canvasMenu')[0].payload as {
      id: number;
      entries: { title: string; index?: number }[];
    };
    expect(req.entries).toEqual([{ title: 'Off' }, { title: 'Go', index: 0 }]);
    bridge.finishMenu(req.id, -1);
    bridge.finishMenu(req.id, 0);
    expect(ran).toBe(0);
    page.menus.open(5, 6, false, [{ title: 'Go', action: () => ran++ }]);
    const id = (ofType('canvasMenu')[1].payload as { id: number }).id;
    bridge.finishMenu(id, 0);
    bridge.finishMenu(id, 0);
    expect(ran).toBe(1);
  });

  it('adds a curated research result as sections, cards and evidenced connections, reusing cards already there', () => {
    const { page, bridge, timers, ofType } = setup();
    bridge.loadBoard(BOARD_A, board());
    bridge.researchResult({
      mode: 'curateBoard',
      action: 'curate',
      zones: [{ title: 'Sources' }],
      items: [
        { musicKitId: 'mk-a', kind: 'song', title: 'One', subtitle: 'Artist', x: 0, y: 0 },
        {
          musicKitId: 'new',
          kind: 'album',
          title: 'Three',
          subtitle: 'C',
          zoneTitle: 'Sources',
          x: 0.2,
          y: -0.3,
          evidence: [],
        },
        { musicKitId: '', kind: 'note', title: 'Unmatched', subtitle: 'D', x: 0, y: 0 },
      ],
      edges: [
        {
          fromIndex: 1,
          toIndex: 0,
          label: 'inspired',
          evidence: [evidence],
          participants: [{ name: 'P', kind: 'person', role: 'producer' }],
          relationType: 'influence',
        },
      ],
      sources: [{ sourceUrl: evidence.sourceUrl }],
    });
    expect(page.nodes.filter((n) => n.type === 'music')).toHaveLength(3);
    expect(page.nodes.filter((n) => n.type === 'frame').map((n) => n.data.title)).toEqual([
      'Sources',
    ]);
    expect(
      page.nodes.some((n) => n.type === 'note' && String(n.data.text).startsWith('Unmatched')),
    ).toBe(true);
    const added = page.edges.find((e) => e.target === 'a')!;
    expect(added.data).toMatchObject({
      label: 'inspired',
      researchAction: 'curate',
      relationType: 'influence',
      evidence: [evidence],
    });
    // Two new cards (one a note) and the section, counted apart.
    expect(page.ui.get().research).toMatchObject({ added: 2, zones: 1 });
    timers.runAll();
    expect(ofType('snapshotChanged')).toHaveLength(1);
    page.undo();
    expect(page.nodes).toHaveLength(3);
  });

  it('connects findings in the direction each action means', () => {
    const { page, bridge } = setup();
    bridge.loadBoard(BOARD_A, board());
    bridge.researchResult({
      action: 'legacy',
      findings: [
        {
          ids: ['a'],
          label: 'credited',
          detail: 'd',
          item: { musicKitId: 'L', kind: 'artist', title: 'Later', subtitle: '' },
        },
      ],
      essay: '',
      references: [],
    });
    bridge.researchResult({
      action: 'missing',
      findings: [{ ids: ['b', 'a'], label: 'shared studio', evidence: [evidence] }],
      essay: '',
      references: [],
    });
    const later = page.nodes.find((n) => n.data.musicKitId === 'L')!;
    expect(
      page.edges.some(
        (e) => e.source === 'a' && e.target === later.id && e.data?.researchAction === 'legacy',
      ),
    ).toBe(true);
    expect(
      page.edges.some(
        (e) => e.source === 'b' && e.target === 'a' && e.data?.label === 'shared studio',
      ),
    ).toBe(true);
  });

  it('attaches generated key works around their card', () => {
    const { page, bridge } = setup();
    bridge.loadBoard(BOARD_A, board());
    bridge.applyAIGeneration({
      mode: 'attachCluster',
      centerShapeId: 'b',
      satellites: [
        { musicKitId: 's1', kind: 'song', title: 'S1', subtitle: 'Two' },
        { musicKitId: 's2', kind: 'album', title: 'S2', subtitle: 'Two' },
      ],
    });
    const fromB = page.edges.filter((e) => e.source === 'b');
    expect(fromB.map((e) => e.data?.label).sort()).toEqual(['Key album', 'Key song']);
    bridge.applyAIGeneration({ mode: 'unknownMode' });
    expect(page.nodes.filter((n) => n.type === 'music')).toHaveLength(4);
  });

  it('shows listening state only for the board on screen and marks research activity', () => {
    const { page, bridge } = setup();
    bridge.loadBoard(BOARD_A, board());
    bridge.listeningState({
      board: BOARD_B,
      history: { heard: ['a'], last: 'a' },
      views: [],
      later: [],
    });
    expect(page.ui.get().listening.heard).toEqual([]);
    bridge.listeningState({
      board: BOARD_A,
      history: { heard: ['a'], last: 'a', remaining: [] },
      views: [{ name: 'v' }],
      later: [],
    });
    expect(page.ui.get().listening).toMatchObject({
      heard: ['a'],
      last: 'a',
      views: [{ name: 'v' }],
    });
    bridge.setActivity([{ nodes: ['a', 'b'], edge: 'e' }, { nodes: ['n'] }]);
    expect(page.marks.flags('a', 'mk-a', 'song', 'One', 'Artist') & 1).toBe(1);
    expect(page.marks.edgeBusy('e')).toBe(true);
    bridge.setActivity([]);
    expect(page.marks.edgeBusy('e')).toBe(false);
  });

  it("takes the app's reduce-motion setting only as a plain true or false", () => {
    const { bridge, page } = setup();
    bridge.setReduceMotion(true);
    expect(page.ui.get().reduceMotion).toBe(true);
    bridge.setReduceMotion('false');
    expect(page.ui.get().reduceMotion).toBe(false);
  });

  it('keeps the page alive when a call gets arguments it cannot use', () => {
    const { bridge } = setup();
    bridge.loadBoard(BOARD_A, board());
    // Most functions catch and log what throws inside them, so "did not throw" alone would
    // prove nothing: none of them may fail at all.
    const failures = vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      for (const name of FUNCTIONS) {
        if (name === 'loadBoard') continue;
        expect(
          () =>
            (bridge as unknown as Record<string, (...a: unknown[]) => unknown>)[name](
              null,
              undefined,
              7,
            ),
          name,
        ).not.toThrow();
        expect(failures, name).not.toHaveBeenCalled();
      }
    } finally {
      failures.mockRestore();
    }
  });
});
