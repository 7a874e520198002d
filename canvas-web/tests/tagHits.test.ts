import { describe, expect, it } from 'vitest';
import { TagPart, connectionOfTag } from '../src/ui/tagHits';

/** A part of a labels' layer: its attributes and the part it lies in. */
const part = (parentNode: TagPart | null, attrs: Record<string, string> = {}): TagPart => ({
  parentNode,
  getAttribute: (name) => attrs[name] ?? null,
});

// host > tag "e" (the label) > text > count; host > tag "gone" > backdrop.
const host = part(null);
const tag = part(host, { 'data-edge': 'e' });
const backdrop = part(tag);
const text = part(tag);
const count = part(text);
const goneTag = part(host, { 'data-edge': 'gone' });
const goneBackdrop = part(goneTag);
const onBoard = (id: string) => id !== 'gone';

describe('the connection a label takes the pointer for', () => {
  it.each([
    ['the backdrop', backdrop, 'e'],
    ['the count, inside the text', count, 'e'],
    ['the label itself', tag, 'e'],
    ['the layer between labels', host, null],
    ['nothing', null, null],
    ['the label of a connection no longer on the board', goneBackdrop, null],
  ])('%s', (_, at, expected) => {
    expect(connectionOfTag(at, host, onBoard)).toBe(expected);
  });
});
