import { describe, expect, it } from 'vitest';
import { LabelBoard, spreadLabels } from '../src/core/labelBoard';
import { LabelSpot, labelSpotOf, pointOn } from '../src/core/labels';
import { BoardNode } from '../src/core/types';
import { geometryOf } from '../src/ui/edgeGeometry';

/** A straight line from (x0, y0) to (x1, y1) with a label w wide that may slide room each way. */
const line = (
  id: string,
  x0: number,
  y0: number,
  x1: number,
  y1: number,
  w = 80,
  room = 100,
): LabelSpot => ({
  id,
  w,
  h: 16,
  curve: [x0, y0, (x0 + x1) / 2, (y0 + y1) / 2, x1, y1],
  room,
});

/** A card (or, of type 'frame', a section) with its top left corner at (x, y). */
const card = (id: string, x: number, y: number, w = 248, h = 88, type = 'music'): BoardNode => ({
  id,
  type,
  position: { x, y },
  width: w,
  height: h,
  data: {},
});

/** The cards the label's box at p covers. */
function coveredCards(spot: LabelSpot, p: { x: number; y: number }, cards: BoardNode[]): string[] {
  return cards
    .filter(
      (c) =>
        c.type !== 'frame' &&
        Math.abs(p.x - (c.position.x + c.width! / 2)) * 2 < spot.w + c.width! &&
        Math.abs(p.y - (c.position.y + c.height! / 2)) * 2 < spot.h + c.height!,
    )
    .map((c) => c.id);
}

function overlapping(spots: LabelSpot[], places: Map<string, { x: number; y: number }>): string[] {
  const found: string[] = [];
  for (let i = 0; i < spots.length; i++)
    for (let j = i + 1; j < spots.length; j++) {
      const a = spots[i];
      const b = spots[j];
      const p = places.get(a.id)!;
      const q = places.get(b.id)!;
      if (Math.abs(p.x - q.x) * 2 < a.w + b.w && Math.abs(p.y - q.y) * 2 < a.h + b.h)
        found.push(`${a.id}/${b.id}`);
    }
  return found;
}

/** How far the point is from the curve (sampled). */
function offCurve(spot: LabelSpot, p: { x: number; y: number }): number {
  let best = Infinity;
  for (let i = 0; i <= 1000; i++) {
    const q = pointOn(spot.curve, i / 1000);
    best = Math.min(best, Math.hypot(q.x - p.x, q.y - p.y));
  }
  return best;
}

describe('connection labels', () => {
  it('leaves a label alone where nothing else is', () => {
    const spot = line('a', 0, 0, 400, 0);
    expect(spreadLabels([spot]).get('a')).toEqual({ x: 200, y: 0 });
  });

  it.each([
    ['two lines crossing at their middles', [line('a', 0, 0, 400, 400), line('b', 400, 0, 0, 400)]],
    [
      'five lines side by side, close together',
      [0, 4, 8, 12, 16].map((y, i) => line(`l${i}`, 0, y, 600, y, 80, 250)),
    ],
    [
      'a fan of lines from one card',
      [-60, -30, 0, 30, 60].map((dy, i) => line(`f${i}`, 0, 0, 300, dy, 70, 90)),
    ],
  ])('slides %s apart along their own lines', (_, spots) => {
    const places = spreadLabels(spots);
    expect(overlapping(spots, places)).toEqual([]);
    for (const s of spots) expect(offCurve(s, places.get(s.id)!)).toBeLessThan(1);
  });

  it('stacks labels whose lines have no room to slide', () => {
    const spots = [0, 3, 6].map((y, i) => line(`s${i}`, 0, y, 120, y, 90, 0));
    const places = spreadLabels(spots);
    expect(overlapping(spots, places)).toEqual([]);
    for (const s of spots) expect(places.get(s.id)!.x).toBe(60);
  });

  it('places the same labels the same way whatever order they come in', () => {
    const spots = [0, 4, 8, 12].map((y, i) => line(`l${i}`, 0, y, 600, y));
    const forward = spreadLabels(spots);
    const backward = spreadLabels([...spots].reverse());
    expect([...backward.entries()].sort()).toEqual([...forward.entries()].sort());
  });

  it.each([
    ['a card over the middle of its line', [card('m', 250, -44)]],
    ['a card over the middle and one beside it', [card('m', 250, -44), card('n', 400, -44)]],
    [
      'a card over the middle inside a section, which labels may lie on',
      [card('s', -100, -300, 900, 600, 'frame'), card('m', 250, -44)],
    ],
  ])('slides off %s, along its line', (_, cards) => {
    const spot = line('a', 0, 0, 600, 0, 80, 250);
    const p = spreadLabels([spot], cards).get('a')!;
    expect(coveredCards(spot, p, cards)).toEqual([]);
    expect(offCurve(spot, p)).toBeLessThan(1);
  });

  it('keeps a label on a card when every place it may take is on one, clear of other labels', () => {
    const cards = [card('big', -50, -200, 700, 400)];
    const spots = [line('a', 0, 0, 600, 0, 80, 250), line('b', 0, 4, 600, 4, 80, 250)];
    const places = spreadLabels(spots, cards);
    expect(places.get('a')).toEqual({ x: 300, y: 0 });
    expect(overlapping(spots, places)).toEqual([]);
  });

  it('shows the label of a connection shorter than its label, near its middle, off the cards', () => {
    // Two cards 20 apart side by side: the line between them is shorter than the label.
    const cards = [card('a', 0, 0), card('b', 268, 0)];
    const g = geometryOf(
      { cx: 124, cy: 44, hw: 124, hh: 44 },
      { cx: 392, cy: 44, hw: 124, hh: 44 },
    );
    const spot = labelSpotOf('e', 'Sampled'.length, 2, g.curve, g.len)!;
    expect(spot.w).toBeGreaterThan(g.len);
    const p = spreadLabels([spot], cards).get('e')!;
    expect(coveredCards(spot, p, cards)).toEqual([]);
    expect(p.x).toBeCloseTo(g.mx, 6);
    expect(Math.abs(p.y - g.my)).toBeLessThan(g.my + spot.h * 2);
  });
});

/** A small random number source that gives the same numbers each run. */
function numbers(seed: number): () => number {
  let s = seed;
  return () => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return s / 2147483648;
  };
}

/** Cards close together, each linked to a few near it, with labels of several widths. */
function crowdedBoard(seed: number) {
  const next = numbers(seed);
  const cards: BoardNode[] = [];
  for (let i = 0; i < 36; i++)
    cards.push(card(`c${i}`, (i % 6) * 300 + next() * 80, Math.floor(i / 6) * 160 + next() * 60));
  const links: [string, string, number][] = [];
  for (let i = 0; i < 36; i++)
    for (const j of [i + 1, i + 6, i + 7])
      if (j < 36 && next() < 0.8) links.push([`c${i}`, `c${j}`, 3 + Math.floor(next() * 30)]);
  return { cards, links, next };
}

/** The label spot of each link as the board's cards stand. */
function spotsOf(cards: BoardNode[], links: [string, string, number][]): LabelSpot[] {
  const byId = new Map(cards.map((c) => [c.id, c]));
  const box = (id: string) => {
    const c = byId.get(id)!;
    return { cx: c.position.x + 124, cy: c.position.y + 44, hw: 124, hh: 44 };
  };
  return links.map(([a, b, characters]) => {
    const g = geometryOf(box(a), box(b));
    return labelSpotOf(`${a}>${b}`, characters, 1, g.curve, g.len)!;
  });
}

/** A label board with the spots and the cards given, placed once. */
function boardOf(spots: LabelSpot[], cards: BoardNode[]): LabelBoard {
  const board = new LabelBoard();
  for (const s of spots) board.put(s);
  board.setCards(cards);
  board.places();
  return board;
}

describe('connection labels placed again after a change', () => {
  it.each([1, 2, 3, 4, 5])(
    'come out as a full placing over every frame of drags through a crowded board (%i)',
    (seed) => {
      const { cards: start, links, next } = crowdedBoard(seed);
      let cards = start;
      const board = boardOf(spotsOf(cards, links), cards);
      expect(board.places()).toEqual(spreadLabels(spotsOf(cards, links), cards));
      for (let drag = 0; drag < 6; drag++) {
        const at = Math.floor(next() * cards.length);
        const dx = (next() - 0.5) * 40;
        const dy = (next() - 0.5) * 40;
        for (let frame = 0; frame < 12; frame++) {
          // As a drag frame does: one card replaced in a list that keeps its order.
          const moved = cards[at];
          cards = cards.slice();
          cards[at] = {
            ...moved,
            position: { x: moved.position.x + dx, y: moved.position.y + dy },
          };
          const spots = spotsOf(cards, links);
          for (const s of spots) board.put(s);
          board.setCards(cards);
          expect(board.places()).toEqual(spreadLabels(spots, cards));
        }
      }
    },
  );

  it('come out as a full placing when labels come and go and the cards shown change', () => {
    const { cards, links } = crowdedBoard(7);
    const all = spotsOf(cards, links);
    const board = boardOf(all, cards);
    // Half the labels go, then a window with a third of the cards shown.
    const kept = all.filter((_, i) => i % 2 === 0);
    for (const s of all) if (!kept.includes(s)) board.drop(s.id);
    const shown = cards.filter((_, i) => i % 3 !== 0);
    board.setCards(shown);
    expect(board.places()).toEqual(spreadLabels(kept, shown));
    // And all of it back.
    for (const s of all) board.put(s);
    board.setCards(cards);
    expect(board.places()).toEqual(spreadLabels(all, cards));
  });

  it('keeps the places of labels far from a dragged card as the same objects', () => {
    const { cards, links } = crowdedBoard(3);
    const board = boardOf(spotsOf(cards, links), cards);
    const before = board.places();
    const moved = cards.slice();
    moved[0] = { ...cards[0], position: { x: cards[0].position.x + 5, y: cards[0].position.y } };
    for (const s of spotsOf(moved, links)) board.put(s);
    board.setCards(moved);
    const after = board.places();
    // The labels between cards of the bottom two rows, some 600 below it.
    const far = [...after.keys()].filter((id) => Number(id.slice(1, id.indexOf('>'))) >= 24);
    expect(far.length).toBeGreaterThan(0);
    for (const id of far) expect(after.get(id)).toBe(before.get(id));
  });

  it('keeps the labels a dragged card passes still until it is let go, then places them', () => {
    // A card dragged across the middle of three long lines it is not linked to.
    const spots = [0, 40, 80].map((y, i) => line(`l${i}`, 0, y, 900, y, 80, 400));
    const fixed = [card('a', 0, 300), card('b', 600, 300)];
    let dragged = card('d', 200, -300);
    const board = boardOf(spots, [...fixed, dragged]);
    const before = board.places();
    for (let frame = 1; frame <= 20; frame++) {
      dragged = {
        ...dragged,
        dragging: true,
        position: { x: 200 + frame * 5, y: -300 + frame * 17 },
      };
      board.setCards([...fixed, dragged]);
      for (const s of spots) expect(board.placeOf(s.id)).toBe(before.get(s.id));
    }
    dragged = { ...dragged, dragging: false };
    const cards = [...fixed, dragged];
    board.setCards(cards);
    const after = board.places();
    expect(after).toEqual(spreadLabels(spots, cards));
    for (const s of spots) expect(coveredCards(s, after.get(s.id)!, cards)).toEqual([]);
  });
});
