import { describe, expect, it } from 'vitest';
import { Node, NodeChange, applyNodeChanges } from '@xyflow/react';
import { applyInPlace, replacedPlaces } from '../src/core/changes';

const node = (id: string, x = 0): Node => ({ id, position: { x, y: 0 }, data: {} });
const BOARD = ['a', 'b', 'c', 'd', 'e'].map((id, i) => node(id, i * 100));
const moveTo = (id: string, x: number, dragging = true): NodeChange =>
  ({ id, type: 'position', position: { x, y: 5 }, dragging }) as NodeChange;

const inPlace = (changes: NodeChange[], nodes: Node[]) =>
  applyInPlace(changes, nodes, applyNodeChanges);

describe('changes applied to the nodes they name', () => {
  it.each<[string, NodeChange[][]]>([
    [
      'one card dragged over frames',
      [[moveTo('c', 10)], [moveTo('c', 20)], [moveTo('c', 30, false)]],
    ],
    [
      'two cards dragged together',
      [
        [moveTo('a', 1), moveTo('e', 2)],
        [moveTo('e', 3), moveTo('a', 4)],
      ],
    ],
    [
      'several changes to one card in one batch',
      [[moveTo('b', 1), { id: 'b', type: 'select', selected: true }, moveTo('b', 2)]],
    ],
    [
      'a measured size and a selection',
      [
        [{ id: 'd', type: 'dimensions', dimensions: { width: 30, height: 40 } }],
        [
          { id: 'a', type: 'select', selected: true },
          { id: 'd', type: 'select', selected: false },
        ],
      ],
    ],
  ])('give what the whole list gives: %s', (_, frames) => {
    let whole = BOARD;
    let mine = BOARD;
    for (const changes of frames) {
      whole = applyNodeChanges(changes, whole);
      const next = inPlace(changes, mine);
      expect(next).not.toBeNull();
      const before = mine;
      mine = next!;
      expect(mine).toEqual(whole);
      // What was not named is the same record, so the view skips it.
      const named = (i: number) => changes.some((c) => 'id' in c && c.id === mine[i].id);
      for (let i = 0; i < mine.length; i++) if (!named(i)) expect(mine[i]).toBe(BOARD[i]);
      // The new list tells where it differs from the one it was made from, and from that alone.
      const places = mine.map((_, i) => i).filter(named);
      expect([...replacedPlaces(mine, before)!].sort()).toEqual(places);
      expect(replacedPlaces(mine, [...before])).toBeNull();
    }
  });

  it('finds the nodes of a list in another order, as after an undo or a load', () => {
    const moved = inPlace([moveTo('b', 50)], BOARD)!;
    const reordered = [...moved].reverse();
    const changes = [moveTo('a', 70)];
    expect(inPlace(changes, reordered)).toEqual(applyNodeChanges(changes, reordered));
  });

  it.each<[string, NodeChange[]]>([
    ['a card added', [{ type: 'add', item: node('f') }]],
    ['a card removed', [{ id: 'b', type: 'remove' }]],
    ['a card replaced', [{ id: 'b', type: 'replace', item: node('b', 9) }]],
    ['a card that is not on the board', [moveTo('zz', 1)]],
  ])('leave the whole list to the full apply for %s', (_, changes) => {
    expect(inPlace(changes, BOARD)).toBeNull();
  });
});
