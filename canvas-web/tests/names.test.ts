import { describe, expect, it } from 'vitest';
import { cardName, connectionName, endsName, readingOrder } from '../src/core/names';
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
