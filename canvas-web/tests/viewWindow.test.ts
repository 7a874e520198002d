import { describe, expect, it } from 'vitest';
import { applyInPlace } from '../src/core/changes';
import { BoardEdge, BoardNode } from '../src/core/types';
import {
  WindowState,
  nextWindow,
  windowAround,
  windowIsStale,
  windowed,
} from '../src/core/viewWindow';

const card = (id: string, x: number, y: number, extra: Partial<BoardNode> = {}): BoardNode =>
  ({
    id,
    type: 'note',
    position: { x, y },
    width: 100,
    height: 50,
    data: {},
    ...extra,
  }) as BoardNode;
const line = (
  id: string,
  source: string,
  target: string,
  extra: Partial<BoardEdge> = {},
): BoardEdge => ({ id, source, target, type: 'evidence', data: {}, ...extra }) as BoardEdge;

const VIEW = { width: 1000, height: 500 };
// The view shows 0..1000 × 0..500, so the window is -1000..2000 × -500..1000.
const WIN = windowAround({ x: 0, y: 0, zoom: 1 }, VIEW);

describe('the window of the board handed to the view', () => {
  it('holds what touches it, what is selected or dragged, and both ends of any line to it', () => {
    const nodes = [
      card('far', 9000, 9000),
      card('near', 100, 100),
      card('edge', -1050, 0), // overlaps the window's left edge
      card('picked', -9000, 0, { selected: true }),
      card('held', 0, -9000, { dragging: true }),
      card('end', 50000, 0),
      card('alone', 0, 50000),
      card('lineEnd', 0, 60000),
    ];
    const edges = [
      line('toFar', 'near', 'end'),
      line('offBoth', 'far', 'alone'),
      line('pickedLine', 'alone', 'lineEnd', { selected: true }),
    ];
    const shown = windowed(nodes, edges, WIN);
    expect(shown.nodes.map((n) => n.id)).toEqual([
      'near',
      'edge',
      'picked',
      'held',
      'end',
      'alone',
      'lineEnd',
    ]);
    expect(shown.edges.map((e) => e.id)).toEqual(['toFar', 'pickedLine']);
  });

  it('holds a line between two cards far off that runs through the view, and no other', () => {
    const nodes = [
      card('west', -9000, 200),
      card('east', 9000, 200),
      card('north', -9000, -5000),
      card('northEast', 9000, -5000),
      // Centres 40 and 100 above the window: only the first may bow into it.
      card('highWest', -9000, -565),
      card('highEast', 9000, -565),
      card('higherWest', -9000, -625),
      card('higherEast', 9000, -625),
      // Far corners: one line through the window, one past its corner though the box around
      // its two cards holds the whole window.
      card('southWest', -9000, 9000),
      card('farNorthEast', 9000, -9000),
      card('lowWest', -9000, 3000),
      card('topEast', 3000, -9000),
    ];
    const edges = [
      line('across', 'west', 'east'),
      line('above', 'north', 'northEast'),
      line('justAbove', 'highWest', 'highEast'),
      line('wellAbove', 'higherWest', 'higherEast'),
      line('diagonal', 'southWest', 'farNorthEast'),
      line('pastTheCorner', 'lowWest', 'topEast'),
    ];
    const shown = windowed(nodes, edges, WIN);
    expect(shown.edges.map((e) => e.id)).toEqual(['across', 'justAbove', 'diagonal']);
    expect(shown.nodes.map((n) => n.id)).toEqual([
      'west',
      'east',
      'highWest',
      'highEast',
      'southWest',
      'farNorthEast',
    ]);
  });

  it('keeps the same arrays when everything is inside', () => {
    const nodes = [card('a', 0, 0), card('b', 500, 200)];
    const edges = [line('ab', 'a', 'b')];
    const shown = windowed(nodes, edges, WIN);
    expect(shown.nodes).toBe(nodes);
    expect(shown.edges).toBe(edges);
  });

  it('hands back the same lines when a card in the window moves', () => {
    const nodes = [card('a', 0, 0), card('b', 500, 200), card('far', 9000, 9000)];
    const edges = [line('ab', 'a', 'b'), line('off', 'far', 'far')];
    const before = windowed(nodes, edges, WIN);
    const moved = [{ ...nodes[0], position: { x: 20, y: 0 } }, nodes[1], nodes[2]];
    const after = windowed(moved, edges, WIN, before);
    expect(after.edges).toBe(before.edges);
    expect(after.nodes.map((n) => n.position.x)).toEqual([20, 500]);
  });

  it.each([
    ['a small pan', { x: -300, y: 100, zoom: 1 }, false],
    ['a pan near the edge', { x: -800, y: 0, zoom: 1 }, true],
    ['zooming out past it', { x: 0, y: 0, zoom: 0.4 }, true],
    ['zooming far in', { x: 0, y: 0, zoom: 2.5 }, true],
  ])('is rebuilt after %s: %s', (_, vp, stale) => {
    expect(windowIsStale(WIN, vp, VIEW)).toBe(stale);
  });
});

describe('the window after a change, taken in from what changed', () => {
  // A row of cards across the window's right edge, chained by lines, and a pair far off to the
  // west and east whose line runs through the view only when one of them comes south.
  const board = () => ({
    nodes: [
      ...Array.from({ length: 12 }, (_, i) => card(`c${i}`, 1500 + i * 150, 100)),
      card('west', -9000, 3000),
      card('east', 9000, 3000),
    ],
    edges: [
      ...Array.from({ length: 11 }, (_, i) => line(`l${i}`, `c${i}`, `c${i + 1}`)),
      line('long', 'west', 'east'),
    ],
  });
  type Change = (n: BoardNode) => Partial<BoardNode> | null;
  const at = (x: number, y: number) => ({ position: { x, y } });

  it.each<[string, string, Change[]]>([
    ['a card dragged about inside', 'c0', [(n) => at(n.position.x + 30, 120), () => at(40, 300)]],
    [
      'a card dragged out and dropped there',
      'c1',
      [() => ({ dragging: true }), () => at(6000, 100), () => ({ dragging: false })],
    ],
    ['a card moved in from far off', 'c10', [() => at(3000, 100), () => at(900, 100)]],
    ['a far card moved so its line crosses the view', 'west', [() => at(-9000, 200)]],
    ['a far card moved about far off', 'east', [() => at(9100, 3100), () => at(9200, 3000)]],
    ['a card selected and left', 'c11', [() => ({ selected: true }), () => ({ selected: false })]],
  ])('is the same as one built anew after %s', (_, id, changes) => {
    // A list made anew, and one made from the last by a drag frame, which tells what it replaced.
    const ways = [
      (nodes: BoardNode[], change: Change) =>
        nodes.map((n) => (n.id === id ? { ...n, ...change(n) } : n)),
      (nodes: BoardNode[], change: Change) =>
        applyInPlace([{ type: 'position', id }], nodes, (_, [n]) => [{ ...n, ...change(n) }])!,
    ];
    for (const remade of ways) {
      let { nodes } = board();
      const { edges } = board();
      let state: WindowState | undefined = nextWindow(undefined, nodes, edges, WIN);
      for (const change of changes) {
        nodes = remade(nodes, change);
        state = nextWindow(state, nodes, edges, WIN);
        const fresh = windowed(nodes, edges, WIN);
        // The same records, the current ones: a stale copy would draw a card where it was.
        expect(state.shown.nodes).toEqual(fresh.nodes);
        state.shown.nodes.forEach((n, i) => expect(n).toBe(fresh.nodes[i]));
        expect(state.shown.edges.map((e) => e.id)).toEqual(fresh.edges.map((e) => e.id));
      }
    }
  });

  it('keeps the lines and the other cards as they were when a drag frame moves one card', () => {
    const { nodes, edges } = board();
    const before = nextWindow(undefined, nodes, edges, WIN);
    const moved = nodes.map((n) => (n.id === 'c0' ? { ...n, position: { x: 1520, y: 90 } } : n));
    const after = nextWindow(before, moved, edges, WIN);
    expect(after.shown.edges).toBe(before.shown.edges);
    expect(after.shown.nodes.filter((n) => n.id !== 'c0')).toEqual(
      before.shown.nodes.filter((n) => n.id !== 'c0'),
    );
    expect(after.shown.nodes.find((n) => n.id === 'c0')?.position).toEqual({ x: 1520, y: 90 });
  });
});
