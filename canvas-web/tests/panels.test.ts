import { describe, expect, it } from 'vitest';
import { MARK_FOCUS } from '../src/core/marks';
import { PageController } from '../src/core/page';
import { BOARD_A, doc, makePage, music } from './helpers';

const NOON = new Date('2024-05-01T12:00:00.000Z');

function loaded() {
  const t = makePage({ now: () => NOON });
  t.page.loadBoard(BOARD_A, doc([music('a', 'One')]), null);
  t.timers.runAll();
  return t;
}

const focused = (page: PageController) =>
  (page.marks.flags('a', 'mk-a', 'song', 'One', 'Artist') & MARK_FOCUS) !== 0;

describe('time the page is given', () => {
  it('lifts the focus mark of a card when its timer runs, and not before', () => {
    const { page, timers } = loaded();
    page.focusShape('a');
    expect(focused(page)).toBe(true);
    expect(timers.pending).toBe(1);
    timers.runAll();
    expect(focused(page)).toBe(false);
  });

  it.each([
    {
      name: 'a listen-later entry is dated by the clock',
      act: (page: PageController) => page.listening.addToListenLater(page.nodes[0]),
      field: (p: Record<string, unknown>) => (p.later as Record<string, unknown>[])[0].added,
    },
    {
      name: 'a saved view is dated by the clock',
      act: (page: PageController) => page.listening.saveView('Corner'),
      field: (p: Record<string, unknown>) => (p.views as Record<string, unknown>[])[0].created,
    },
  ])('$name', ({ act, field }) => {
    const { page, ofType } = loaded();
    act(page);
    const sent = ofType('saveListening').at(-1)?.payload as Record<string, unknown>;
    expect(field(sent)).toBe(NOON.toISOString());
  });
});

const selected = (page: PageController) => page.nodes.filter((n) => n.selected).map((n) => n.id);

describe('Escape', () => {
  it('closes the sonic map, and tells the app, before it touches the selection', () => {
    const { page, ofType } = loaded();
    page.select(['a']);
    page.map.toggle([]);
    expect(page.ui.get().map).not.toBeNull();
    page.dismiss();
    expect(page.ui.get().map).toBeNull();
    expect(ofType('mapVisible').at(-1)?.payload).toBe(false);
    expect(selected(page)).toEqual(['a']);
    page.dismiss();
    expect(selected(page)).toEqual([]);
  });
});

describe('the connection panel', () => {
  it.each([
    ['a connection clicked alone', [] as string[], true],
    ['cards swept up with the connection between them', ['a', 'b'], false],
  ])('opens for %s', (_, cards, opens) => {
    const { page, timers } = makePage({ now: () => NOON });
    page.loadBoard(
      BOARD_A,
      doc(
        [music('a', 'One'), { ...music('b', 'Two'), position: { x: 400, y: 0 } }],
        [{ id: 'e', source: 'a', target: 'b' }],
      ),
      null,
    );
    timers.runAll();
    // What the view hands over for a click on a line, or for a selection box over the cards:
    // the cards and every connection between them selected.
    page.model.applyView(
      page.nodes.map((n) => ({ ...n, selected: cards.includes(n.id) })),
      page.edges.map((e) => ({ ...e, selected: true })),
    );
    expect(page.ui.get().evidenceEdgeId).toBe(opens ? 'e' : null);
  });
});

describe('the sonic map', () => {
  /** A board of two songs and an album, its map open on the songs and drawn. */
  function mapped() {
    const t = makePage();
    t.page.loadBoard(
      BOARD_A,
      doc([
        music('s1', 'One', { kind: 'song' }),
        music('s2', 'Two', { kind: 'song' }),
        music('a1', 'Three', { kind: 'album' }),
      ]),
      null,
    );
    t.timers.runAll();
    t.page.map.toggle([]);
    const asked = () => t.ofType('mapRequest').at(-1)?.payload as { id: string };
    t.page.map.result({
      id: asked().id,
      points: [
        { id: 's1', xyz: [0, 0, 0] },
        { id: 's2', xyz: [1, 0, 0] },
      ],
    });
    return { ...t, asked };
  }

  it.each([
    { name: 'another kind, answered with an error', kind: 'artist', reply: { error: 'None.' } },
    { name: 'another kind, still being worked out', kind: 'album', reply: null },
  ])('shows no points of the kind before: $name', ({ kind, reply }) => {
    const { page, asked } = mapped();
    expect(page.ui.get().map?.points.map((p) => p.id)).toEqual(['s1', 's2']);
    page.map.request(kind);
    if (reply) page.map.result({ id: asked().id, ...reply });
    expect(page.ui.get().map?.points).toEqual([]);
  });

  it('closes to show a card the page is asked to show', () => {
    const { page, ofType } = mapped();
    page.focusShape('s2');
    expect(page.ui.get().map).toBeNull();
    expect(ofType('mapVisible').at(-1)?.payload).toBe(false);
    expect(selected(page)).toEqual(['s2']);
  });

  it.each([
    { name: 'a note', add: (page: PageController) => page.addNote() },
    { name: 'a section', add: (page: PageController) => page.addFrame() },
    {
      name: 'music from the quick search',
      add: (page: PageController) =>
        page.addMusicItems([{ id: 'mk-n', kind: 'song', title: 'New', subtitle: 'Artist' }]),
    },
  ])('closes to show what is added to the board: $name', ({ add }) => {
    const { page } = mapped();
    add(page);
    expect(page.nodes).toHaveLength(4);
    expect(page.ui.get().map).toBeNull();
  });

  it.each([
    {
      name: 'influences that land on the board',
      payload: {
        mode: 'researchInfluences',
        action: 'influences',
        sourceShapeId: 's1',
        subjectArtist: 'Artist',
        influences: [
          {
            artist: { musicKitId: 'i1', kind: 'artist', title: 'Elder', subtitle: 'Influence' },
            confidence: 0.7,
            relationLabel: 'influenced',
            evidence: [],
          },
        ],
      },
      cards: 4,
    },
    {
      name: 'liner notes, only in the panel',
      payload: { action: 'liner', findings: [], essay: 'Words.' },
      cards: 3,
    },
    { name: 'a failed run', payload: { action: 'legacy', error: 'No key' }, cards: 3 },
  ])('closes to show a research result: $name', ({ payload, cards }) => {
    const { page } = mapped();
    page.researchResult(payload);
    expect(page.nodes).toHaveLength(cards);
    expect(page.ui.get().research).not.toBeNull();
    expect(page.ui.get().map).toBeNull();
  });

  it.each([
    { name: 'the map, stopped on an error', axes: [] as string[], error: true, asks: true },
    { name: 'a lens, stopped on an error', axes: ['dark', 'bright'], error: true, asks: true },
    { name: 'a drawn map', axes: [] as string[], error: false, asks: false },
    { name: 'a map still being worked out', axes: [] as string[], error: null, asks: false },
  ])('asks again when the embedding key changes: $name', ({ axes, error, asks }) => {
    const { page, asked, ofType } = mapped();
    page.map.request('song', axes, axes.length ? 'mood' : '');
    if (error === true) page.map.result({ id: asked().id, error: 'Add a key.' });
    if (error === false)
      page.map.result({ id: asked().id, points: [{ id: 's1', xyz: [0, 0, 0] }] });
    const before = ofType('mapRequest').length;
    page.map.keyChanged();
    expect(ofType('mapRequest').length).toBe(before + (asks ? 1 : 0));
    if (!asks) return;
    expect(asked()).toMatchObject({ kind: 'song', axes, ids: ['s1', 's2'] });
    expect(page.ui.get().map).toMatchObject({
      loading: true,
      error: '',
      lens: axes.length ? 'mood' : '',
    });
  });

  it('keeps the points of its kind while a lens of that kind is worked out', () => {
    const { page } = mapped();
    page.map.request('song', ['dark', 'bright'], 'mood');
    expect(page.ui.get().map?.points.map((p) => p.id)).toEqual(['s1', 's2']);
  });
});
