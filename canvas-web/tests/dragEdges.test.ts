import { describe, expect, it } from 'vitest';
import {
  CardDrag,
  changedCards,
  edgesInPlay,
  endsOf,
  letGo,
  nearBox,
  nearIsStale,
  placesInPlay,
  returnMore,
} from '../src/core/dragEdges';
import { boxOf } from '../src/core/layout';
import { BoardEdge, BoardNode } from '../src/core/types';
import { EdgeParking } from '../src/ui/edgeParking';

const edge = (id: string, source: string, target: string, extra: Partial<BoardEdge> = {}) =>
  ({ id, source, target, type: 'evidence', data: {}, ...extra }) as BoardEdge;

const board = [
  edge('ab', 'a', 'b'),
  edge('bc', 'b', 'c'),
  edge('cd', 'c', 'd'),
  edge('de', 'd', 'e'),
  edge('ea', 'e', 'a'),
];

const cards = ['a', 'b', 'c', 'd', 'e'].map(
  (id) => ({ id, type: 'music', position: { x: 0, y: 0 }, data: {} }) as BoardNode,
);

function dragOf(moving: string[], kept: string[] = [], records = board): CardDrag {
  return {
    moving: new Set(moving),
    start: cards,
    cards: new Map(cards.map((n) => [n.id, n])),
    kept: new Set(kept),
    records: new Set(records),
    near: { x: 0, y: 0, w: 1000, h: 1000 },
  };
}

describe('connections the view holds during a drag of cards', () => {
  const cases: {
    name: string;
    edges?: BoardEdge[];
    drag: CardDrag;
    busy?: string[];
    /** Cards changed since the drag began, not by it. */
    changed?: string[];
    /** The connections drawn, when not all are. */
    drawn?: string[];
    inPlay: string[];
  }[] = [
    { name: 'those at a dragged card, either end', drag: dragOf(['a']), inPlay: ['ab', 'ea'] },
    {
      name: 'those at any moving card',
      drag: dragOf(['b', 'd']),
      inPlay: ['ab', 'bc', 'cd', 'de'],
    },
    {
      name: 'the one holding the keyboard focus',
      drag: dragOf(['a'], ['cd']),
      inPlay: ['ab', 'cd', 'ea'],
    },
    { name: 'a busy one', drag: dragOf(['a']), busy: ['bc'], inPlay: ['ab', 'bc', 'ea'] },
    {
      name: 'a selected one',
      edges: board.map((e) => (e.id === 'cd' ? { ...e, selected: true } : e)),
      drag: dragOf(
        ['a'],
        [],
        board.map((e) => (e.id === 'cd' ? { ...e, selected: true } : e)),
      ),
      inPlay: ['ab', 'cd', 'ea'],
    },
    {
      // A label renamed or a connection drawn while the drag lasts shows at once.
      name: 'one changed or added since the drag began',
      edges: [
        ...board.map((e) => (e.id === 'cd' ? { ...e, data: { label: 'x' } } : e)),
        edge('ac', 'a', 'c'),
      ],
      drag: dragOf(['e']),
      inPlay: ['cd', 'de', 'ea', 'ac'],
    },
    { name: 'none moving, none in play', drag: dragOf([]), inPlay: [] },
    {
      // The app moved or resized a card meanwhile: its lines must follow.
      name: 'those at a card changed meanwhile',
      drag: dragOf(['a']),
      changed: ['c'],
      inPlay: ['ab', 'bc', 'cd', 'ea'],
    },
    {
      // The view followed the card to its edge: what was out of sight may come into it.
      name: 'once the view moved, those not drawn',
      drag: { ...dragOf(['a']), viewMoved: true },
      drawn: ['bc', 'de'],
      inPlay: ['ab', 'cd', 'ea'],
    },
    {
      name: 'while the view stays, none for not being drawn',
      drag: dragOf(['a']),
      drawn: ['bc', 'de'],
      inPlay: ['ab', 'ea'],
    },
  ];
  it.each(cases)('$name', ({ edges = board, drag, busy = [], changed = [], drawn, inPlay }) => {
    const draws = (id: string) => !drawn || drawn.includes(id);
    const play = edgesInPlay(edges, drag, new Set(busy), new Set(changed), draws);
    expect(play.edges.map((e) => e.id)).toEqual(inPlay);
    // Every other one is parked, none lost between the two.
    expect([...play.parked].sort()).toEqual(
      edges
        .map((e) => e.id)
        .filter((id) => !inPlay.includes(id))
        .sort(),
    );
  });
});

describe('cards the view holds during a drag of cards', () => {
  // Cards of 248 by 88 in a row, 300 apart; the part near the view reaches into "b".
  const row = cards.map((n, i) => ({ ...n, position: { x: i * 300, y: 0 } }));
  const near = { x: -100, y: -50, w: 420, h: 200 };
  const cases: {
    name: string;
    near?: typeof near;
    moving?: string[];
    inPlay: string[];
    held: string[] | null;
  }[] = [
    // "c" and "d" lie in the window, away from the view: left out until the drop.
    { name: 'those near the view and the ends in play', inPlay: ['ea'], held: ['a', 'b', 'e'] },
    // A selected card dragged along from out of sight still moves in the view.
    { name: 'those that move, wherever', moving: ['d'], inPlay: [], held: ['a', 'b', 'd'] },
    // "b" begins right where the part near the view ends.
    {
      name: 'none beyond the part near the view',
      near: { ...near, w: 400 },
      inPlay: [],
      held: ['a'],
    },
    // None then: the view keeps the list it has and takes in nothing anew.
    { name: 'all, when all are wanted', inPlay: ['bc', 'de'], held: null },
  ];
  it.each(cases)('$name', ({ near: box = near, moving = [], inPlay, held }) => {
    const ends = endsOf(board.filter((e) => inPlay.includes(e.id)));
    // The window's boxes, but for "b", which the window lacks: its own box is taken then.
    const boxes = new Map(row.filter((n) => n.id !== 'b').map((n) => [n.id, boxOf(n)]));
    const places = placesInPlay(row, boxes, box, new Set(moving), ends);
    expect(places && places.map((i) => row[i].id)).toEqual(held);
  });

  it('are taken from around the view again only as it nears the edge of what they cover', () => {
    const view = { x: 0, y: 0, w: 800, h: 400 };
    const around = nearBox(view);
    // A quarter of the view's size each way.
    expect(around).toEqual({ x: -200, y: -100, w: 1200, h: 600 });
    const cases: [name: string, view: typeof view, stale: boolean][] = [
      ['where it was', view, false],
      ['moved less than half the margin', { ...view, x: 99, y: -49 }, false],
      ['moved past half the margin sideways', { ...view, x: 101 }, true],
      ['moved past half the margin upwards', { ...view, y: -51 }, true],
      ['zoomed in', { x: 200, y: 100, w: 400, h: 200 }, false],
      ['zoomed out', { x: -100, y: -50, w: 1000, h: 500 }, true],
    ];
    for (const [name, v, stale] of cases) expect(nearIsStale(around, v), name).toBe(stale);
  });

  it('counts a card changed meanwhile, not a dragged one, once', () => {
    const drag = dragOf(['a']);
    const now = cards.map((n) =>
      n.id === 'a' || n.id === 'c' ? { ...n, position: { x: 5, y: 5 } } : n,
    );
    const changed = changedCards(drag, now, new Set());
    expect([...changed]).toEqual(['c']);
    // Nothing more changed: the same set, so what depends on it is not worked out again.
    expect(changedCards(drag, now, changed)).toBe(changed);
  });
});

describe('connections coming back after the drop', () => {
  // Cards in a row, 100 apart: the middle of a connection is halfway between its ends.
  const boxOf = (id: string) => ({ x: 'abcde'.indexOf(id) * 100, y: 0, w: 0, h: 0 });
  const parked = new Set(['bc', 'cd', 'de']);

  it('come back nearest the drop first, a few at a time, until all are back', () => {
    // "bc" was never drawn (out of sight): it comes back at the drop.
    const draws = (id: string) => id !== 'bc';
    let drag = letGo(dragOf(['a']), parked, board, boxOf, { x: 400, y: 0 }, draws);
    expect(drag?.returning?.order).toEqual(['de', 'cd']);
    const seen: string[][] = [];
    while (drag) {
      seen.push(edgesInPlay(board, drag, new Set(), new Set(), draws).edges.map((e) => e.id));
      drag = returnMore(drag, 1);
    }
    // Those in play all along and the one not drawn, then one more, then the drag is over and
    // the view has all.
    expect(seen).toEqual([
      ['ab', 'bc', 'ea'],
      ['ab', 'bc', 'de', 'ea'],
    ]);
  });

  it('ends the drag at once when none drawn was parked', () => {
    const none = () => false;
    expect(letGo(dragOf(['a']), new Set(), board, boxOf, { x: 0, y: 0 }, none)).toBeNull();
    expect(letGo(dragOf(['a']), parked, board, boxOf, { x: 0, y: 0 }, none)).toBeNull();
  });
});

/** A view that draws whatever connections it is given, as the view does, with their parking. */
function view() {
  const drawn = new Set<string>();
  const released: string[] = [];
  const parking = new EdgeParking((id) => {
    released.push(id);
    drawn.delete(id);
  });
  let shown = new Set<string>();
  const give = (ids: string[], parked: string[] = []) => {
    parking.park(new Set(parked));
    for (const id of shown) if (!ids.includes(id)) parking.detach(id);
    for (const id of ids)
      if (!shown.has(id)) {
        parking.attach(id);
        drawn.add(id);
      }
    shown = new Set(ids);
    parking.settle();
  };
  return { drawn, released, give, parking };
}

describe('parked connections', () => {
  it('keep their drawing while parked and keep it when given back', () => {
    const v = view();
    v.give(['ab', 'bc', 'cd']);
    v.give(['ab'], ['bc', 'cd']);
    expect([...v.drawn].sort()).toEqual(['ab', 'bc', 'cd']);
    v.give(['ab', 'bc', 'cd']);
    expect(v.released).toEqual([]);
  });

  const gone: { name: string; during: string[][]; after: string[]; released: string[] }[] = [
    // The window moved during the drag: what left it must not stay drawn after the drop.
    {
      name: 'not given back at the drop',
      during: [['bc', 'cd']],
      after: ['ab', 'bc'],
      released: ['cd'],
    },
    {
      name: 'no longer parked in the drag',
      during: [['bc', 'cd'], ['bc']],
      after: ['ab', 'bc'],
      released: ['cd'],
    },
  ];
  it.each(gone)('lose their drawing when $name', ({ during, after, released }) => {
    const v = view();
    v.give(['ab', 'bc', 'cd']);
    for (const parked of during) v.give(['ab'], parked);
    v.give(after);
    expect(v.released).toEqual(released);
    expect([...v.drawn].sort()).toEqual(after);
  });

  it('count as drawn only when they were drawn before they were parked', () => {
    const v = view();
    v.give(['ab']);
    // "cd" is in the window but was never in sight.
    v.give([], ['ab', 'cd']);
    expect(v.parking.draws('ab')).toBe(true);
    expect(v.parking.draws('cd')).toBe(false);
  });

  it('do not keep a connection taken away when none is parked', () => {
    const v = view();
    v.give(['ab', 'bc']);
    v.give(['ab']);
    expect(v.released).toEqual(['bc']);
  });
});
