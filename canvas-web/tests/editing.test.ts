import { describe, expect, it } from 'vitest';
import { Node, NodeChange, applyNodeChanges } from '@xyflow/react';
import { classifyNodeChanges } from '../src/core/changes';
import { nodeSize } from '../src/core/records';
import { carry, sectionDrag, settle } from '../src/core/sectionDrag';
import { BoardNode } from '../src/core/types';
import { BOARD_A, BOARD_B, doc, makePage, music } from './helpers';

const note = (id: string, text: string) => ({
  id,
  type: 'note',
  position: { x: 0, y: 300 },
  width: 220,
  height: 132,
  data: { text },
});

function overlap(a: BoardNode, b: BoardNode): boolean {
  const sa = nodeSize(a);
  const sb = nodeSize(b);
  return (
    a.position.x < b.position.x + sb.w &&
    b.position.x < a.position.x + sa.w &&
    a.position.y < b.position.y + sb.h &&
    b.position.y < a.position.y + sa.h
  );
}

describe('typing into a card', () => {
  it('puts the text into the document as it is typed, and one undo takes the session back', () => {
    const { page, timers, ofType } = makePage();
    page.loadBoard(BOARD_A, doc([note('n', 'old')]), undefined);
    for (const text of ['o', 'ol', 'old!', 'old!!']) page.typeText('n', { text });
    // Pulled before the editor closed (a quit while typing): the typed text is in it.
    const pulled = page.model.takePendingSnapshot();
    expect(JSON.parse(pulled!.snapshotJSON).nodes[0].data.text).toBe('old!!');
    expect(pulled!.edited).toBe(true);
    // And the debounced report carries it too when nothing pulls it.
    page.typeText('n', { text: 'old!!?' });
    timers.runAll();
    expect(
      JSON.parse(
        (ofType('snapshotChanged').at(-1)!.payload as { snapshotJSON: string }).snapshotJSON,
      ).nodes[0].data.text,
    ).toBe('old!!?');
    page.endTyping();
    page.undo();
    expect(page.nodes[0].data.text).toBe('old');
    expect(page.model.getState().canUndo).toBe(false);
  });

  it('starts a new undo step for the next editing session', () => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, doc([note('n', '')]), undefined);
    page.typeText('n', { text: 'first' });
    page.endTyping();
    page.typeText('n', { text: 'first second' });
    page.endTyping();
    page.undo();
    expect(page.nodes[0].data.text).toBe('first');
  });
});

describe('dropping music', () => {
  const items = [1, 2, 3].map((i) => ({
    musicKitId: `d${i}`,
    kind: 'song',
    title: `Drop ${i}`,
    subtitle: 'A',
  }));

  it('adds a drop of several items as one undo step, covering no card', () => {
    const { page } = makePage();
    // Cards right where the drop lands and just below it.
    page.loadBoard(
      BOARD_A,
      doc([
        { ...music('a', 'Here'), position: { x: 0, y: 0 } },
        { ...music('b', 'Below'), position: { x: 0, y: 110 } },
      ]),
      undefined,
    );
    page.addMusicItems(items, 24, 20);
    expect(page.nodes).toHaveLength(5);
    for (const a of page.nodes)
      for (const b of page.nodes)
        if (a !== b) expect(overlap(a, b), `${a.id} / ${b.id}`).toBe(false);
    page.undo();
    expect(page.nodes.map((n) => n.id)).toEqual(['a', 'b']);
  });

  it('lays a large drop out in a grid from the drop point, not in one long column', () => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, doc([music('a', 'Here')]), undefined);
    const many = Array.from({ length: 200 }, (_, i) => ({
      musicKitId: `m${i}`,
      kind: 'song',
      title: `Song ${i}`,
      subtitle: 'A',
    }));
    page.addMusicItems(many, 24, 20);
    const dropped = page.nodes.filter((n) => n.id !== 'a');
    expect(dropped).toHaveLength(200);
    const xs = dropped.map((n) => n.position.x);
    const ys = dropped.map((n) => n.position.y);
    const w = Math.max(...xs) - Math.min(...xs) + 248;
    const h = Math.max(...ys) - Math.min(...ys) + 88;
    // About as wide as it is tall, so fitting the board keeps the cards readable.
    expect(w / h).toBeGreaterThan(0.8);
    expect(w / h).toBeLessThan(3);
    // Near the drop point: its top left corner is within a card or two of it.
    expect(Math.hypot(Math.min(...xs), Math.min(...ys))).toBeLessThan(600);
    for (let i = 0; i < page.nodes.length; i++)
      for (let j = i + 1; j < page.nodes.length; j++)
        expect(overlap(page.nodes[i], page.nodes[j])).toBe(false);
  });

  it('does not drop a single item onto a card either', () => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, doc([music('a', 'Here')]), undefined);
    page.addMusicItem(items[0], 24, 20);
    expect(overlap(page.nodes[0], page.nodes[1])).toBe(false);
  });
});

describe('a section around the selected cards', () => {
  const at = (id: string, x: number, y: number) => ({ ...music(id, id), position: { x, y } });
  const section = (id: string, x: number, y: number, w: number, h: number) => ({
    id,
    type: 'frame',
    position: { x, y },
    width: w,
    height: h,
    data: { title: id, subtitle: '' },
  });
  // Two sections side by side, each with a card at its top left, as a curated board lays them.
  const zones = [section('left', 0, 0, 580, 160), section('right', 620, 0, 580, 160)];
  const cards = [
    at('a', 28, 52),
    at('b', 304, 52),
    at('c', 648, 52),
    at('e', 924, 52),
    at('d', 300, 600),
  ];

  it.each([
    { name: 'cards of two sections', pick: ['a', 'c'], holds: ['left', 'right'] },
    { name: 'every card of two sections', pick: ['a', 'b', 'c', 'e'], holds: ['left', 'right'] },
    { name: 'the card at the top of a section', pick: ['a'], holds: ['left'] },
    { name: 'cards below the sections', pick: ['d'], holds: [] },
  ])('keeps its title off the others: $name', ({ pick, holds }) => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, doc([...zones, ...cards]), undefined);
    page.select(pick);
    page.addFrame();
    const made = page.nodes.find((n) => n.type === 'frame' && n.data.title === 'Section')!;
    const { w, h } = nodeSize(made);
    const inside = (n: BoardNode) => {
      const s = nodeSize(n);
      return (
        n.position.x >= made.position.x &&
        n.position.y >= made.position.y &&
        n.position.x + s.w <= made.position.x + w &&
        n.position.y + s.h <= made.position.y + h
      );
    };
    for (const id of pick) expect(inside(page.nodes.find((n) => n.id === id)!)).toBe(true);
    const others = page.nodes.filter((n) => n.type === 'frame' && n !== made);
    expect(others.filter(inside).map((n) => n.id)).toEqual(holds);
    // Its head (where its title is drawn) lies across no other section's head.
    for (const o of others)
      if (overlap(o, made))
        expect(Math.abs(o.position.y - made.position.y)).toBeGreaterThanOrEqual(52);
  });

  it("goes where the board's menu was opened, whatever is selected elsewhere", () => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, doc([...zones, ...cards]), undefined);
    page.select(['a', 'c']);
    page.addFrame({ x: 2000, y: 900 });
    const made = page.nodes.find((n) => n.type === 'frame' && n.data.title === 'Section')!;
    const { w, h } = nodeSize(made);
    expect(made.position.x + w / 2).toBe(2000);
    expect(made.position.y + h / 2).toBe(900);
  });
});

describe('dragging a section', () => {
  it('carries its cards as cards being dragged until the drag ends, in one undo step', () => {
    const { page } = makePage();
    const frame = {
      id: 'f',
      type: 'frame',
      position: { x: 0, y: 0 },
      width: 400,
      height: 300,
      data: { title: 'Zone' },
    };
    const inside = { ...music('in', 'Inside'), position: { x: 40, y: 80 } };
    const outside = { ...music('out', 'Outside'), position: { x: 1000, y: 0 } };
    page.loadBoard(BOARD_A, doc([frame, inside, outside]), undefined);
    const byId = (id: string) => page.nodes.find((n) => n.id === id)!;
    // What the view does: it moves the section alone, and the page moves what it carries.
    const drag = sectionDrag(byId('f'), page.nodes);
    const step = (x: number, dragging: boolean) => {
      const change = { id: 'f', type: 'position', position: { x, y: 0 }, dragging };
      const moved = applyNodeChanges([change] as NodeChange<Node>[], page.nodes as Node[]);
      page.model.apply(carry(moved as BoardNode[], drag), page.edges, {
        history: classifyNodeChanges([change]).record,
      });
    };
    page.model.begin();
    for (const x of [10, 20, 30]) step(x, true);
    expect(byId('in')).toMatchObject({ position: { x: 70, y: 80 }, dragging: true });
    expect(byId('out').dragging).toBeUndefined();
    const stored = JSON.parse(page.model.takePendingSnapshot()!.snapshotJSON);
    expect(stored.nodes.find((n: { id: string }) => n.id === 'in')).not.toHaveProperty('dragging');
    step(30, false);
    page.model.applyView(settle(page.nodes, drag), page.edges);
    page.model.end();
    expect(byId('in')).toMatchObject({ position: { x: 70, y: 80 }, dragging: false });
    expect(byId('f').dragging).toBe(false);
    page.undo();
    expect(byId('in').position.x).toBe(40);
    expect(byId('f').position.x).toBe(0);
    expect(page.model.getState().canUndo).toBe(false);
  });
});

describe('resizing', () => {
  it('records one undo step per resize, its final size included', () => {
    // A resize as the view reports it: sizes while resizing, then the final one after the end.
    const during = [{ type: 'dimensions', resizing: true }, { type: 'position' }];
    const final = [{ type: 'dimensions', resizing: false }];
    const measured = [{ type: 'dimensions' }];
    expect(classifyNodeChanges(during)).toEqual({ edit: true, record: true });
    expect(classifyNodeChanges(final)).toEqual({ edit: true, record: false });
    expect(classifyNodeChanges(measured).edit).toBe(false);

    const { page } = makePage();
    page.loadBoard(BOARD_A, doc([note('n', 'x')]), undefined);
    const sized = (w: number) => page.nodes.map((n) => ({ ...n, width: w }));
    page.model.begin();
    for (const w of [230, 240, 250])
      page.model.apply(sized(w), page.edges, { history: classifyNodeChanges(during).record });
    page.model.end();
    page.model.apply(sized(250), page.edges, { history: classifyNodeChanges(final).record });
    page.undo();
    expect(page.nodes[0].width).toBe(220);
    expect(page.model.getState().canUndo).toBe(false);
  });

  it('keeps the size a card is resized to in the document, and a load gives it back', () => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, doc([music('m', 'Song')]), undefined);
    // The change the view reports at the end of a resize by the bottom-right grip.
    const change = {
      id: 'm',
      type: 'dimensions',
      resizing: false,
      setAttributes: true,
      dimensions: { width: 320, height: 132 },
    } as NodeChange<Node>;
    page.edit(applyNodeChanges([change], page.nodes as Node[]) as BoardNode[]);
    const stored = JSON.parse(page.model.takePendingSnapshot()!.snapshotJSON);
    expect(stored.nodes[0]).toMatchObject({ id: 'm', width: 320, height: 132 });
    expect(stored.nodes[0].measured).toBeUndefined();

    page.loadBoard(BOARD_B, JSON.stringify(stored), undefined);
    expect(nodeSize(page.nodes[0])).toEqual({ w: 320, h: 132 });
    // The view is told the new size before it draws the card, connection points included.
    expect(page.nodes[0].measured).toEqual({ width: 320, height: 132 });
    expect(page.nodes[0].handles).toContainEqual(
      expect.objectContaining({ type: 'source', x: 315 }),
    );
  });
});

describe('the selection the app holds', () => {
  it('is posted again when a selected card is hydrated or renamed, not when it only moves', () => {
    const { page, ofType } = makePage();
    page.loadBoard(
      BOARD_A,
      doc([
        {
          ...music('a', 'Old title'),
          data: { kind: 'song', title: 'Old title', subtitle: 'X', musicKitId: '' },
        },
      ]),
      undefined,
    );
    page.select(['a']);
    const posts = () =>
      ofType('selectionChanged').map(
        (m) =>
          (m.payload as { selectedItems: { title: string; musicKitId: string }[] }).selectedItems,
      );
    expect(posts()).toHaveLength(1);
    page.hydrateCards([{ shapeId: 'a', musicKitId: 'cat-9' }]);
    expect(posts().at(-1)![0].musicKitId).toBe('cat-9');
    page.updateData('a', { title: 'New title' });
    expect(posts().at(-1)![0].title).toBe('New title');
    const count = posts().length;
    page.edit(page.nodes.map((n) => ({ ...n, position: { x: 40, y: 40 } })));
    expect(posts()).toHaveLength(count);
  });
});
