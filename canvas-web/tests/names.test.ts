import { describe, expect, it } from 'vitest';
import {
  cardName,
  connectionName,
  endsName,
  readingOrder,
  stopAfter,
  tabStops,
} from '../src/core/names';
import { BoardNode } from '../src/core/types';

const node = (type: string, data: Record<string, unknown>, x = 0, y = 0): BoardNode => ({
  id: `${type}-${x}-${y}`,
  type,
  position: { x, y },
  data,
});

describe('accessible names', () => {
  it.each([
    [
      'a song by its artist',
      node('music', { kind: 'song', title: 'Teardrop', subtitle: 'Massive Attack' }),
      'Teardrop by Massive Attack',
    ],
    [
      'an artist by name alone',
      node('music', { kind: 'artist', title: 'Björk', subtitle: '12 albums' }),
      'Björk',
    ],
    ['an untitled card', node('music', { kind: 'album', title: '', subtitle: '' }), 'Untitled'],
    [
      'a note by its first line',
      node('note', { text: '\n  Listen for the harpsichord\nmore' }),
      'Note: Listen for the harpsichord',
    ],
    [
      'a note whose first line is a whole essay, by its opening words',
      node('note', { text: 'Warm brushed snare over a late harbour tide. '.repeat(20) }),
      'Note: Warm brushed snare over a late harbour tide. Warm brushed snare over a late…',
    ],
    ['an empty note', node('note', { text: '' }), 'Empty note'],
    ['a section by its title', node('frame', { title: 'Bristol' }), 'Section: Bristol'],
  ])('name %s', (_n, n, name) => {
    expect(cardName(n)).toBe(name);
  });

  it('names a connection by its ends and its label, never by ids', () => {
    const eno = node('music', { kind: 'artist', title: 'Brian Eno' });
    const bjork = node('music', { kind: 'artist', title: 'Björk' });
    expect(connectionName(endsName(eno, bjork), 'Formative listening')).toBe(
      'Brian Eno → Björk: Formative listening',
    );
    expect(connectionName(endsName(eno, undefined), '')).toBe('Brian Eno → a card');
  });

  it('orders cards row by row from the top left, sections left out', () => {
    const order = readingOrder([
      node('music', { title: 'below' }, 0, 200),
      node('frame', { title: 'zone' }, -50, -50),
      node('music', { title: 'right' }, 320, 10),
      node('music', { title: 'left' }, 0, 0),
    ]);
    expect(order.map((n) => n.data.title)).toEqual(['left', 'right', 'below']);
  });
});

describe('the keyboard on the board', () => {
  const card = (id: string, x: number, y: number): BoardNode => ({
    id,
    type: 'music',
    position: { x, y },
    data: {},
  });
  // Listed neither in reading order nor with the connections in their cards' order.
  const nodes = [card('c', 0, 300), card('a', 0, 0), card('b', 400, 0)];
  const edges = [
    { id: 'c-a', source: 'c', target: 'a' },
    { id: 'b-c', source: 'b', target: 'c' },
    { id: 'a-c', source: 'a', target: 'c' },
    { id: 'a-b', source: 'a', target: 'b' },
  ];
  const stops = tabStops(nodes, edges);
  const name = (s: { id: string; connection: boolean } | undefined) =>
    s ? `${s.connection ? 'line' : 'card'} ${s.id}` : 'out';

  it('stops at every card before any connection', () => {
    expect(stops.map(name)).toEqual([
      'card a',
      'card b',
      'card c',
      'line a-b',
      'line a-c',
      'line b-c',
      'line c-a',
    ]);
  });

  it('stops at the sections after the cards and before the connections', () => {
    const section = (id: string, x: number, y: number): BoardNode => ({
      ...card(id, x, y),
      type: 'frame',
    });
    const withSections = [section('s2', 0, 250), ...nodes, section('s1', -40, -60)];
    expect(tabStops(withSections, edges.slice(0, 1)).map(name)).toEqual([
      'card a',
      'card b',
      'card c',
      'card s1',
      'card s2',
      'line c-a',
    ]);
  });

  it.each([
    ['the last card goes on to the first connection', 'card c', false, 'line a-b'],
    ['the first connection goes back to the last card', 'line a-b', true, 'card c'],
    ['the first card going back leaves the board', 'card a', true, 'out'],
    ['the last connection leaves the board', 'line c-a', false, 'out'],
    ['a card that is gone leaves the board', 'card z', false, 'out'],
  ])('%s', (_, from, back, to) => {
    const [kind, id] = from.split(' ');
    expect(name(stopAfter(stops, { id, connection: kind === 'line' }, back))).toBe(to);
  });
});
