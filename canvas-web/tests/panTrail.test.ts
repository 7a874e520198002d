import { describe, expect, it } from 'vitest';
import { COME_BACK, PanTrail } from '../src/core/panTrail';

/** Moves the trail along the offsets; for each, whether it had come back over its ground. */
function follow(start: [number, number], moves: [number, number][]): boolean[] {
  const trail = new PanTrail(...start);
  return moves.map(([x, y]) => trail.move(x, y));
}

describe('a pan coming back over its ground', () => {
  const cases: { name: string; moves: [number, number][]; back: boolean[] }[] = [
    {
      name: 'on into new ground, wobbling a little across',
      moves: [
        [-20, 1],
        [-40, 0],
        [-60, 2],
        [-300, -1],
      ],
      back: [false, false, false, false],
    },
    {
      name: 'turned, but not yet back far',
      moves: [
        [100, 0],
        [200, 0],
        [200 - COME_BACK, 0],
      ],
      back: [false, false, false],
    },
    {
      name: 'turned and back over what it showed, and from then on',
      moves: [
        [100, 0],
        [200, 0],
        [200 - COME_BACK - 1, 0],
        [400, 0],
      ],
      back: [false, false, true, true],
    },
    {
      name: 'back along the other axis',
      moves: [
        [10, -50],
        [20, -100],
        [30, -40],
      ],
      back: [false, false, true],
    },
  ];
  it.each(cases)('$name', ({ moves, back }) => {
    expect(follow([0, 0], moves)).toEqual(back);
  });
});
