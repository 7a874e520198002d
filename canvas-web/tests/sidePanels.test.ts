import { describe, expect, it } from 'vitest';
import { sideSpans } from '../src/ui/sidePanels';

describe('sideSpans', () => {
  const width = 1024;
  const box = (left: number, w: number, side: 'left' | 'right' = 'right') => ({
    left,
    right: left + w,
    side,
  });
  it.each([
    ['none open', [], { left: 0, right: 0 }],
    ['one on the right', [box(672, 340)], { left: 0, right: 352 }],
    ['two side by side on the right', [box(320, 340), box(672, 340)], { left: 0, right: 704 }],
    ['one on the left, a fraction in', [box(12, 340.2, 'left')], { left: 353, right: 0 }],
    ['one on each side', [box(12, 340, 'left'), box(672, 340)], { left: 352, right: 352 }],
    // At 1024 the panel beside the right one lies mostly in the left half.
    [
      'the tracks beside the listening panel',
      [box(12, 340, 'left'), box(364, 340, 'left')],
      { left: 704, right: 0 },
    ],
    ['an empty box counts for nothing', [box(500, 0)], { left: 0, right: 0 }],
  ])('%s', (_name, boxes, spans) => {
    expect(sideSpans(boxes, width)).toEqual(spans);
  });
});
