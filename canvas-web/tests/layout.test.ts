import { describe, expect, it } from 'vitest';
import { openingViewport } from '../src/core/layout';
import { BoardNode } from '../src/core/types';

const box = (id: string, x: number, y: number, width: number, height: number): BoardNode =>
  ({ id, type: 'note', position: { x, y }, width, height, data: {} }) as BoardNode;

const VIEW = { width: 1280, height: 800 };

describe('where a board opens', () => {
  it.each([
    // Fits: centred, at most 1.2.
    ['a small board is centred', [box('a', 0, 0, 200, 100)], { x: 520, y: 340, zoom: 1.2 }],
    // Too wide and tall even at the smallest opening zoom: starts at its top left corner.
    [
      'a big board starts at its top left',
      [box('a', -300, 100, 4000, 2000), box('b', 3600, 2000, 100, 100)],
      { x: 40 + 300 * 0.45, y: 64 - 100 * 0.45, zoom: 0.45 },
    ],
    // Too wide only: starts at its left edge, centred top to bottom.
    [
      'a wide strip starts at its left, centred vertically',
      [box('a', 0, 0, 6000, 100)],
      { x: 40, y: 400 - 50 * 0.45, zoom: 0.45 },
    ],
  ])('%s', (_, nodes, expected) => {
    const v = openingViewport(nodes, undefined, VIEW);
    expect(v.zoom).toBeCloseTo(expected.zoom, 6);
    expect(v.x).toBeCloseTo(expected.x, 6);
    expect(v.y).toBeCloseTo(expected.y, 6);
  });

  it('keeps a saved view, and opens an empty board at the origin', () => {
    const saved = { x: -12, y: 30, zoom: 0.7 };
    expect(openingViewport([box('a', 0, 0, 10, 10)], saved, VIEW)).toEqual(saved);
    expect(openingViewport([], undefined, VIEW)).toEqual({ x: 640, y: 400, zoom: 1 });
  });
});
