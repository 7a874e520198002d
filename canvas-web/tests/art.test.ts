import { describe, expect, it } from 'vitest';
import { TONE_COUNT, initialsOf, toneOf } from '../src/ui/art';

describe('artwork stand-ins', () => {
  it.each([
    ['Kind of Blue', 'KO'],
    ['The Köln Concert', 'KC'],
    ['The', 'T'],
    ['a-ha', 'AH'],
    ['Nirvana', 'N'],
    ['  (Sittin’ On) The Dock', 'SO'],
    ['ñandú azul', 'ÑA'],
    ['1999', '1'],
    ['—  …  ', ''],
    ['', ''],
  ])('%j stands as %j', (title, initials) => {
    expect(initialsOf(title)).toBe(initials);
  });

  it('gives the same music the same tone and spreads different music over every tone', () => {
    expect(toneOf('item-42')).toBe(toneOf('item-42'));
    const seen = new Set(Array.from({ length: 200 }, (_, i) => toneOf(`item-${i}`)));
    expect([...seen].every((t) => Number.isInteger(t) && t >= 0 && t < TONE_COUNT)).toBe(true);
    expect(seen.size).toBe(TONE_COUNT);
  });
});
