import { describe, expect, it } from 'vitest';
import { noteTitle, searchHitTitle } from '../src/core/records';
import { characterCount, characters, firstCharacters, shortened } from '../src/core/text';
import { initialsOf } from '../src/ui/art';

// Characters a reader sees as one that take several code points or UTF-16 units.
const clusters: [string, string][] = [
  ['a flag (two regional indicators)', '\u{1F1EB}\u{1F1F7}'],
  ['an emoji with a skin-tone modifier', '\u{1F44D}\u{1F3FD}'],
  [
    'a family joined by zero-width joiners',
    '\u{1F469}\u200D\u{1F469}\u200D\u{1F467}\u200D\u{1F466}',
  ],
  ['a joined emoji with a skin tone', '\u{1F468}\u{1F3FD}\u200D\u{1F680}'],
  ['a letter with two combining accents', 'e\u0323\u0302'],
  ['a Hangul syllable of conjoining jamo', '\u1112\u1161\u11AB'],
  ['a keycap', '1\uFE0F\u20E3'],
];

const letters = (n: number) => 'a'.repeat(n);
const loneSurrogate = /\p{Surrogate}/u;

describe.each(clusters)('a cut at %s', (_name, cluster) => {
  // Two in a row, so a cut inside the second or one that pairs the halves wrongly shows.
  const text = letters(4) + cluster + cluster + 'z';

  it('keeps whole characters', () => {
    expect(firstCharacters(text, 5)).toBe(letters(4) + cluster);
    expect(firstCharacters(text, 6)).toBe(letters(4) + cluster + cluster);
    expect(firstCharacters(text, 7)).toBe(text);
    expect(firstCharacters(text, 70)).toBe(text);
    expect(firstCharacters(text, 0)).toBe('');
  });

  it('counts what a reader sees', () => {
    expect(characterCount(cluster)).toBe(1);
    expect(characterCount(text)).toBe(7);
    expect(characters(text)).toEqual(['a', 'a', 'a', 'a', cluster, cluster, 'z']);
  });

  it('ends a long note title on a whole character', () => {
    const title = noteTitle(`\n  ${letters(119)}${cluster}${cluster} and more\nsecond line`);
    expect(title).toBe(letters(119) + cluster);
    expect(loneSurrogate.test(title)).toBe(false);
  });

  it('shortens a label on a whole character', () => {
    expect(shortened(letters(39) + cluster + cluster + letters(2), 42, 40)).toBe(
      letters(39) + cluster + '…',
    );
    expect(shortened(letters(40) + cluster + cluster, 42, 40)).toBe(
      letters(40) + cluster + cluster,
    );
  });

  it('takes a whole character as an initial', () => {
    expect(initialsOf(`${cluster}bc ${cluster}de`)).toBe(
      /^[\p{L}\p{N}]/u.test(cluster) ? `${cluster}${cluster}`.toLocaleUpperCase() : 'BD',
    );
  });
});

describe('the name of a card in the board search', () => {
  const long = 'A very long note about the harbour sessions, written in one go without breaks';
  it.each([
    [
      'a music card by its title',
      'music',
      { title: 'Harbour Lights', text: 'ignored' },
      'Harbour Lights',
    ],
    ['a short note whole', 'note', { text: '  Brushes at 0:40 ' }, 'Brushes at 0:40'],
    ['a long note cut with a mark', 'note', { text: long }, long.slice(0, 59) + '…'],
    ['an empty note', 'note', { text: ' ' }, 'Untitled'],
  ])('names %s', (_n, type, data, expected) => {
    expect(searchHitTitle({ id: 'n', type, position: { x: 0, y: 0 }, data })).toBe(expected);
  });
});
