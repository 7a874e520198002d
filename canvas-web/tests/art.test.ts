import { describe, expect, it } from 'vitest';
import { MissingArtwork, ShownArtwork, TONES, TONE_COUNT, initialsOf, toneOf } from '../src/ui/art';
import { kindGlyphRules } from '../src/ui/icons';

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
    ['#1 Record', '1R'],
    ['...And Justice for All', 'AJ'],
    ['An', 'A'],
    ['the_xx', 'TX'],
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

describe("the tiles' kind glyphs", () => {
  const rules = kindGlyphRules().split('\n');
  const rule = (selector: string) => rules.find((r) => r.startsWith(`${selector}{`)) ?? '';
  const inkOf = (r: string) => decodeURIComponent(r).match(/stroke="([^"]+)"/)?.[1] ?? 'no glyph';

  it.each(
    TONES.flatMap((tone, i) =>
      (['light', 'dark'] as const).flatMap((theme) =>
        ['song', 'album', 'artist', 'playlist'].map((kind) => [i, theme, kind, tone[theme][1]]),
      ),
    ),
  )('tone %i in the %s theme draws the %s glyph in its ink', (i, theme, kind, ink) => {
    const scope = theme === 'dark' ? `:root[data-theme='dark'] .tone-${i}` : `.tone-${i}`;
    const alone = rule(`${scope}.art-${kind}`);
    const beside = rule(`${scope}.art-${kind}.with-initials`);
    expect(inkOf(alone)).toBe(ink);
    expect(inkOf(beside)).toBe(ink);
    // Beside the initials the glyph is softer, as it was drawn at 0.7 opacity.
    expect(decodeURIComponent(beside)).toContain('opacity="0.7"');
    expect(decodeURIComponent(alone)).not.toContain('opacity=');
    expect(rule(scope)).toContain(`color:${ink}`);
  });
});

describe('the artwork shown last', () => {
  it.each([
    [
      'holds each image once however often it is shown',
      ['a', 'a', 'b', 'a'],
      ['a', 'b'],
      ['a', 'b'],
    ],
    [
      'lets the image shown longest ago go beyond its capacity',
      ['a', 'b', 'c', 'd'],
      ['b', 'c', 'd'],
      ['a', 'b', 'c', 'd'],
    ],
    [
      'counts an image shown again as shown last',
      ['a', 'b', 'c', 'a', 'd'],
      ['a', 'c', 'd'],
      ['a', 'b', 'c', 'd'],
    ],
    [
      'loads an image again once it was let go',
      ['a', 'b', 'c', 'd', 'a'],
      ['c', 'd', 'a'],
      ['a', 'b', 'c', 'd', 'a'],
    ],
  ])('%s', (_, shown, kept, loads) => {
    const loaded: string[] = [];
    const artwork = new ShownArtwork(3, (src) => loaded.push(src));
    shown.forEach((src) => artwork.shown(src));
    expect(['a', 'b', 'c', 'd'].filter((src) => artwork.holds(src))).toEqual([...kept].sort());
    expect(loaded).toEqual(loads);
  });
});

describe('the artwork refused lately', () => {
  // Each step: at a time (ms), an image refused ("!a") or asked after ("a?").
  it.each([
    [
      'is missing until its time is up',
      ['0 !a', '59999 a?', '60000 a?', '60001 a?'],
      [true, false, false],
    ],
    ['counts from the last refusal', ['0 !a', '50000 !a', '100000 a?', '110000 a?'], [true, false]],
    ['is not missing when it was never refused', ['0 !a', '10 b?'], [false]],
    [
      'lets the refusal longest ago go beyond its capacity',
      ['0 !a', '1 !b', '2 !c', '3 !d', '4 a?', '5 b?', '6 d?'],
      [false, true, true],
    ],
    [
      'counts an image refused again as refused last',
      ['0 !a', '1 !b', '2 !c', '3 !a', '4 !d', '5 a?', '6 b?'],
      [true, false],
    ],
  ])('%s', (_, steps, answers) => {
    let now = 0;
    const missing = new MissingArtwork(3, 60_000, () => now);
    const asked: boolean[] = [];
    for (const step of steps) {
      const [at, what] = step.split(' ');
      now = Number(at);
      if (what.startsWith('!')) missing.refuse(what.slice(1));
      else asked.push(missing.isMissing(what.slice(0, -1)));
    }
    expect(asked).toEqual(answers);
  });
});
