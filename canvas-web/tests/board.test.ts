import { describe, expect, it } from 'vitest';
import { BoardNode } from '../src/core/types';
import { BOARD_A, BOARD_B, doc, makePage, music } from './helpers';

function moved(nodes: BoardNode[], id: string, x: number): BoardNode[] {
  return nodes.map((n) => (n.id === id ? { ...n, position: { x, y: n.position.y } } : n));
}

describe('undo and redo', () => {
  it('steps back and forth through edits, and a new edit forgets the redo', () => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, doc([music('a', 'One')]), undefined);
    const m = page.model;
    m.apply(moved(page.nodes, 'a', 10), page.edges);
    m.apply(moved(page.nodes, 'a', 20), page.edges);
    expect(page.model.undo()).toBe(true);
    expect(page.nodes[0].position.x).toBe(10);
    expect(page.model.undo()).toBe(true);
    expect(page.nodes[0].position.x).toBe(0);
    expect(page.model.undo()).toBe(false);
    expect(page.model.redo()).toBe(true);
    expect(page.nodes[0].position.x).toBe(10);
    m.apply(moved(page.nodes, 'a', 99), page.edges);
    expect(m.getState().canRedo).toBe(false);
    expect(page.model.redo()).toBe(false);
  });

  it('makes one step of a whole drag, and none of selection or hydration', () => {
    const { page } = makePage();
    page.loadBoard(
      BOARD_A,
      doc([
        {
          ...music('a', 'One'),
          data: { kind: 'song', title: 'One', subtitle: 'X', musicKitId: '' },
        },
      ]),
      undefined,
    );
    const m = page.model;
    m.begin();
    for (let x = 1; x <= 30; x++) m.apply(moved(page.nodes, 'a', x), page.edges);
    m.end();
    page.select(['a']);
    page.hydrateCards([
      { shapeId: 'a', musicKitId: 'cat-1', artworkUrl: 'lirn-art://item/cat-1', releaseYear: 1971 },
    ]);
    expect(page.nodes[0].data.musicKitId).toBe('cat-1');
    page.undo();
    expect(page.nodes[0].position.x).toBe(0);
    // Hydration reached the kept states too, so undo does not take the catalog id away.
    expect(page.nodes[0].data.musicKitId).toBe('cat-1');
    expect(page.model.getState().canUndo).toBe(false);
  });

  it.each([
    ['as the app stored it when it was left', true],
    ['with a document that changed while it was away', false],
  ])('takes its undo steps back to a board shown again %s', (_, stored) => {
    const { page, ofType } = makePage();
    page.loadBoard(BOARD_A, doc([music('a', 'One')]), undefined);
    page.model.apply(moved(page.nodes, 'a', 42), page.edges);
    page.loadBoard(BOARD_B, doc([music('b', 'Two')]), undefined);
    page.model.apply(moved(page.nodes, 'b', 5), page.edges);
    const left = (ofType('snapshotChanged')[0].payload as { snapshotJSON: string }).snapshotJSON;
    page.loadBoard(
      BOARD_A,
      stored ? left : doc([music('a', 'One', { title: 'Renamed' })]),
      undefined,
    );
    expect(page.model.getState().canUndo).toBe(stored);
    if (!stored) return;
    expect(page.model.undo()).toBe(true);
    expect(page.nodes[0].position.x).toBe(0);
    expect(page.model.undo()).toBe(false);
    expect(page.model.redo()).toBe(true);
    expect(page.nodes[0].position.x).toBe(42);
    // Each board keeps its own steps.
    const leftB = (ofType('snapshotChanged').at(-1)!.payload as { snapshotJSON: string })
      .snapshotJSON;
    page.loadBoard(BOARD_B, leftB, undefined);
    expect(page.model.undo()).toBe(true);
    expect(page.nodes.map((n) => [n.id, n.position.x])).toEqual([['b', 0]]);
  });

  it('keeps the undo steps of the board shown when it is loaded again as it was left', () => {
    // Its last tab closed and opened again: the page showed it all along.
    const { page, timers, ofType } = makePage();
    page.loadBoard(BOARD_A, doc([music('a', 'One')]), undefined);
    page.model.apply(moved(page.nodes, 'a', 42), page.edges);
    timers.runAll();
    const left = (ofType('snapshotChanged')[0].payload as { snapshotJSON: string }).snapshotJSON;
    page.loadBoard(BOARD_A, left, undefined);
    expect(page.model.undo()).toBe(true);
    expect(page.nodes[0].position.x).toBe(0);
    expect(page.model.redo()).toBe(true);
    expect(page.nodes[0].position.x).toBe(42);
  });

  it('undoes a deletion of cards together with their connections', () => {
    const { page } = makePage();
    page.loadBoard(
      BOARD_A,
      doc([music('a', 'One'), music('b', 'Two')], [{ id: 'e', source: 'a', target: 'b' }]),
      undefined,
    );
    page.deleteIds(['a']);
    expect(page.nodes.map((n) => n.id)).toEqual(['b']);
    expect(page.edges).toEqual([]);
    page.undo();
    expect(page.nodes.map((n) => n.id)).toEqual(['a', 'b']);
    expect(page.edges.map((e) => e.id)).toEqual(['e']);
  });
});

describe('reporting the board', () => {
  it('posts the document a short while after edits, once', () => {
    const { page, timers, ofType } = makePage();
    page.loadBoard(BOARD_A, doc([music('a', 'One')]), undefined);
    page.model.apply(moved(page.nodes, 'a', 5), page.edges);
    page.model.apply(moved(page.nodes, 'a', 6), page.edges);
    expect(ofType('snapshotChanged')).toHaveLength(0);
    timers.runAll();
    const posts = ofType('snapshotChanged');
    expect(posts).toHaveLength(1);
    const p = posts[0].payload as {
      boardId: string;
      snapshotJSON: string;
      itemCount: number;
      edited: boolean;
    };
    expect(p.boardId).toBe(BOARD_A);
    expect(p.edited).toBe(true);
    expect(p.itemCount).toBe(1);
    const written = JSON.parse(p.snapshotJSON).nodes[0];
    expect(written.position.x).toBe(6);
    // View state the renderer needs never reaches the stored document.
    expect(Object.keys(written).sort()).toEqual([
      'data',
      'height',
      'id',
      'position',
      'type',
      'width',
    ]);
  });

  it('reports the unreported edits of the board it leaves before showing the next one', () => {
    const { page, posted } = makePage();
    page.loadBoard(BOARD_A, doc([music('a', 'One')]), undefined);
    page.model.apply(moved(page.nodes, 'a', 42), page.edges);
    page.loadBoard(BOARD_B, doc([music('b', 'Two')]), undefined);
    const snap = posted.filter((m) => m.type === 'snapshotChanged');
    expect(snap).toHaveLength(1);
    const p = snap[0].payload as { boardId: string; snapshotJSON: string; edited: boolean };
    expect(p.boardId).toBe(BOARD_A);
    expect(p.edited).toBe(true);
    expect(JSON.parse(p.snapshotJSON).nodes[0]).toMatchObject({ id: 'a', position: { x: 42 } });
    expect(page.model.boardId).toBe(BOARD_B);
    expect(page.nodes.map((n) => n.id)).toEqual(['b']);
    // The new board starts clean: no undo into the old board, nothing pending.
    expect(page.model.getState().canUndo).toBe(false);
    expect(page.model.takePendingSnapshot()).toBeNull();
  });

  it('keeps its newer edits when the app reloads the same board with the stored document', () => {
    const { page, ofType } = makePage();
    page.loadBoard(BOARD_A, doc([music('a', 'One')]), undefined);
    page.model.apply(moved(page.nodes, 'a', 7), page.edges);
    page.loadBoard(BOARD_A, doc([music('a', 'One')]), undefined);
    expect(page.nodes[0].position.x).toBe(7);
    expect(ofType('snapshotChanged')).toHaveLength(1);
  });

  it('hands over the pending document on request, and again until the board is reloaded', () => {
    const { page, timers, ofType } = makePage();
    page.loadBoard(BOARD_A, doc([music('a', 'One')]), undefined);
    expect(page.model.takePendingSnapshot()).toBeNull();
    page.model.setViewport({ x: 1, y: 2, zoom: 1 });
    const viewOnly = page.model.takePendingSnapshot();
    expect(viewOnly?.edited).toBe(false);
    expect(JSON.parse(viewOnly!.snapshotJSON).viewport).toEqual({ x: 1, y: 2, zoom: 1 });
    page.model.apply(moved(page.nodes, 'a', 3), page.edges);
    const first = page.model.takePendingSnapshot();
    expect(first).toMatchObject({ boardId: BOARD_A, edited: true, itemCount: 1 });
    // Taking it cancels the delayed post; asking again still answers, in case storing failed.
    timers.runAll();
    expect(ofType('snapshotChanged')).toHaveLength(0);
    expect(page.model.takePendingSnapshot()?.snapshotJSON).toBe(first!.snapshotJSON);
    expect(JSON.parse(JSON.stringify(first))).toEqual(first);
  });

  it('never reports or edits a board whose document it could not read', () => {
    const { page, ofType } = makePage();
    page.loadBoard(BOARD_A, '{"version":"reactflow-9","nodes":[],"edges":[]}', undefined);
    expect(page.model.getState().readable).toBe(false);
    page.addNote({ x: 0, y: 0 });
    page.model.setViewport({ x: 5, y: 5, zoom: 2 });
    expect(page.nodes).toEqual([]);
    expect(page.model.takePendingSnapshot()).toBeNull();
    expect(page.model.canDiscardDraft(BOARD_A)).toBe(false);
    page.loadBoard(BOARD_B, null, undefined);
    expect(ofType('snapshotChanged')).toHaveLength(0);
  });

  it('lays out a seed and hands the new document to the app at once, as no user edit', () => {
    const { page, ofType } = makePage();
    page.loadBoard(BOARD_A, null, {
      mode: 'populate',
      zones: [{ title: 'Roots', subtitle: 'Before' }],
      items: [
        {
          musicKitId: '1',
          kind: 'album',
          title: 'A',
          subtitle: 'X',
          notes: '',
          x: -0.5,
          y: 0,
          zoneTitle: 'Roots',
        },
        { musicKitId: '', kind: 'song', title: 'B', subtitle: 'Y', notes: 'n', x: 0.5, y: 0.2 },
      ],
      edges: [
        { fromIndex: 0, toIndex: 1, label: 'led to' },
        { fromIndex: 0, toIndex: 7, label: 'gone' },
      ],
    });
    const types = page.nodes.map((n) => n.type).sort();
    expect(types).toEqual(['frame', 'music', 'music']);
    expect(page.edges).toHaveLength(1);
    expect(page.edges[0].data).toMatchObject({ label: 'led to' });
    const posts = ofType('snapshotChanged');
    expect(posts).toHaveLength(1);
    expect(posts[0].payload).toMatchObject({ boardId: BOARD_A, itemCount: 2, edited: false });
    expect(page.model.getState().canUndo).toBe(false);
  });

  it.each([
    ['the shown board while empty', BOARD_A, [], true],
    ['the shown board with a card', BOARD_A, [music('a', 'One')], false],
    ['another board', BOARD_B, [music('a', 'One')], true],
    ['the shown board in lower case', BOARD_A.toLowerCase(), [music('a', 'One')], false],
  ])('answers whether %s may be discarded', (_n, id, nodes, expected) => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, doc(nodes as unknown[]), undefined);
    expect(page.model.canDiscardDraft(id as string)).toBe(expected);
  });
});

describe('reloads and the opening view', () => {
  it('keeps a posted document the app has not stored yet when it reloads the older one', () => {
    const { page, timers, ofType } = makePage();
    const stored = doc([music('a', 'One')]);
    page.loadBoard(BOARD_A, stored, undefined);
    page.updateData('a', { title: 'Renamed' });
    timers.runAll();
    expect(ofType('snapshotChanged')).toHaveLength(1);
    // The reload arrives before the app has stored that post: it hands back the old document.
    page.loadBoard(BOARD_A, stored, undefined);
    expect(page.nodes[0].data.title).toBe('Renamed');
    expect(ofType('snapshotChanged')).toHaveLength(2);
    // Once the app hands back what was posted, it has been stored: the load goes ahead.
    const posted = (ofType('snapshotChanged').at(-1)!.payload as { snapshotJSON: string })
      .snapshotJSON;
    page.loadBoard(BOARD_A, posted, undefined);
    expect(page.nodes[0].data.title).toBe('Renamed');
    expect(ofType('snapshotChanged')).toHaveLength(2);
    expect(page.model.takePendingSnapshot()).toBeNull();
  });

  it('fits a board without a saved view only once the view has a size, and never stores a view from no size', () => {
    const { page } = makePage();
    let size = { width: 0, height: 0 };
    const applied: unknown[] = [];
    page.port = { ...page.port, size: () => size, setViewport: (v) => applied.push(v) };
    page.loadBoard(
      BOARD_A,
      doc([music('a', 'One'), { ...music('b', 'Two'), position: { x: 900, y: 500 } }]),
      undefined,
    );
    expect(applied).toEqual([]);
    expect(JSON.parse(page.model.documentText()).viewport).toBeUndefined();
    size = { width: 1200, height: 800 };
    page.viewResized();
    expect(applied).toHaveLength(1);
    const fitted = JSON.parse(page.model.documentText()).viewport;
    expect(fitted).toEqual(applied[0]);
    expect(fitted.zoom).toBeLessThan(1);
    // While nobody has moved it, the view follows the window's size; afterwards it stays.
    size = { width: 600, height: 400 };
    page.viewResized();
    expect(applied).toHaveLength(2);
    expect((applied[1] as { zoom: number }).zoom).toBeLessThan(fitted.zoom);
    page.viewMoved();
    size = { width: 1600, height: 900 };
    page.viewResized();
    expect(applied).toHaveLength(2);
  });

  it('reports a moved view after a quiet time, as no edit', () => {
    const { page, timers, ofType } = makePage();
    page.loadBoard(BOARD_A, doc([music('a', 'One')]), undefined);
    page.model.setViewport({ x: 10, y: 20, zoom: 0.8 });
    timers.runAll();
    const post = ofType('snapshotChanged').at(-1)!.payload as {
      snapshotJSON: string;
      edited: boolean;
    };
    expect(post.edited).toBe(false);
    expect(JSON.parse(post.snapshotJSON).viewport).toEqual({ x: 10, y: 20, zoom: 0.8 });
  });

  it('reports a view that goes on moving once it holds still, and holds back no edit', () => {
    const { page, timers, ofType } = makePage();
    page.loadBoard(BOARD_A, doc([music('a', 'One')]), undefined);
    const reports = () => ofType('snapshotChanged').length;
    const before = reports();
    // Strokes of a pan a second apart: the quiet time starts again with each.
    for (let x = 1; x <= 4; x++) {
      page.model.setViewport({ x, y: 0, zoom: 1 });
      timers.advance(1000);
    }
    expect(reports()).toBe(before);
    timers.advance(1000);
    expect(reports()).toBe(before + 1);
    const last = ofType('snapshotChanged').at(-1)!.payload as { snapshotJSON: string };
    expect(JSON.parse(last.snapshotJSON).viewport).toEqual({ x: 4, y: 0, zoom: 1 });
    // An edit's report keeps its time however the view moves meanwhile.
    page.model.apply(
      page.model.getState().nodes.map((n) => ({ ...n, position: { x: 50, y: 50 } })),
      page.model.getState().edges,
    );
    for (let x = 5; x <= 6; x++) {
      page.model.setViewport({ x, y: 0, zoom: 1 });
      timers.advance(300);
    }
    expect(reports()).toBe(before + 2);
  });

  it('holds the report of a moved view while the user moves it again, not an edit', () => {
    const { page, timers, ofType } = makePage();
    page.loadBoard(BOARD_A, doc([music('a', 'One')]), undefined);
    const reports = () => ofType('snapshotChanged').length;
    const before = reports();
    page.model.setViewport({ x: 1, y: 0, zoom: 1 });
    // A pan begins before the quiet time is over and goes on past it, without a report.
    page.model.movingView(true);
    timers.advance(5000);
    expect(reports()).toBe(before);
    // A press that ends without moving the view: the held report goes once the view is still.
    page.model.movingView(false);
    expect(reports()).toBe(before);
    timers.advance(2000);
    expect(reports()).toBe(before + 1);
    // An edit during a move is reported on time, with the view as it is then.
    page.model.movingView(true);
    page.model.apply(
      page.model.getState().nodes.map((n) => ({ ...n, position: { x: 50, y: 50 } })),
      page.model.getState().edges,
    );
    timers.advance(1000);
    expect(reports()).toBe(before + 2);
    page.model.movingView(false);
  });
});
