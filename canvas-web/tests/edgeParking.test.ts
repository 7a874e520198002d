import { describe, expect, it } from 'vitest';
import { DrawnFrom, EdgeParking } from '../src/ui/edgeParking';
import { Drawn, EndsMemo, drawnFromNow } from '../src/ui/edges';

const data = { label: 'sampled' };
const a = { id: 'a' };
const b = { id: 'b' };
const drawn: DrawnFrom = { data, selected: false, source: a, target: b };

/**
 * A connection drawn from `drawn`, taken away by the view while the pointer pans, then the
 * view's records become `now`.
 */
function leaveWith(now: DrawnFrom | undefined) {
  const released: string[] = [];
  const parking = new EdgeParking((id) => released.push(id));
  parking.keep(true);
  parking.attach('ab');
  parking.detach('ab', drawn);
  parking.settle((id) => (id === 'ab' ? now : undefined));
  return { parking, released };
}

describe('a connection the view took away as it left the view during a pan', () => {
  it('keeps its drawing while nothing it was drawn from changed', () => {
    const { parking, released } = leaveWith({ ...drawn });
    expect(released).toEqual([]);
    expect(parking.draws('ab')).toBe(true);
    // Given back, it is its own again, and nothing was drawn anew.
    parking.attach('ab');
    parking.settle(() => undefined);
    expect(released).toEqual([]);
  });

  const changes: { name: string; now: DrawnFrom | undefined }[] = [
    { name: 'it left the window', now: undefined },
    { name: 'its label changed', now: { ...drawn, data: { label: 'covered' } } },
    { name: 'it was selected', now: { ...drawn, selected: true } },
    { name: 'an end moved', now: { ...drawn, source: { id: 'a' } } },
    { name: 'an end left the window', now: { ...drawn, target: undefined } },
  ];
  it.each(changes)('loses its drawing once $name', ({ now }) => {
    const { parking, released } = leaveWith(now);
    expect(released).toEqual(['ab']);
    expect(parking.draws('ab')).toBe(false);
  });

  it('loses its drawing once the pan ends', () => {
    const { parking, released } = leaveWith({ ...drawn });
    parking.keep(false);
    expect(released).toEqual(['ab']);
    expect(parking.draws('ab')).toBe(false);
  });

  it('loses its drawing at once when no pan goes on', () => {
    const released: string[] = [];
    const parking = new EdgeParking((id) => released.push(id));
    parking.attach('ab');
    parking.detach('ab', drawn);
    expect(released).toEqual(['ab']);
  });

  it('keeps its drawing through a drag that parked it, past the end of a pan', () => {
    const released: string[] = [];
    const parking = new EdgeParking((id) => released.push(id));
    parking.keep(true);
    parking.attach('ab');
    parking.park(new Set(['ab']));
    parking.detach('ab', drawn);
    parking.keep(false);
    expect(released).toEqual([]);
    parking.park(new Set());
    parking.settle(() => ({ ...drawn }));
    expect(released).toEqual(['ab']);
  });
});

describe('what a connection stands for as the view takes it away', () => {
  // Its drawing was made from the ends `a` and `b`; the ends' records were replaced since.
  const ends = { geometry: null, moving: false, dragged: false, names: 'A to B' };
  const measuredA = { id: 'a', measured: true };
  const cases: { name: string; now: EndsMemo; kept: boolean }[] = [
    {
      // A card that came into view was measured: a new record, the same drawing.
      name: 'an end record replaced without changing the drawing',
      now: { s: measuredA, t: b, ends } as unknown as EndsMemo,
      kept: true,
    },
    {
      // The new record changes the drawing, which is not drawn yet as the connection goes.
      name: 'an end record replaced that changes the drawing',
      now: { s: measuredA, t: b, ends: { ...ends, names: 'A2 to B' } } as unknown as EndsMemo,
      kept: false,
    },
  ];

  it.each(cases)('$name: drawing kept $kept', ({ now, kept }) => {
    const released: string[] = [];
    const parking = new EdgeParking((id) => released.push(id));
    parking.keep(true);
    parking.attach('ab');
    parking.detach('ab', drawnFromNow({ from: drawn, ends } as unknown as Drawn, now));
    const records = { ...drawn, source: measuredA };
    parking.settle((id) => (id === 'ab' ? records : undefined));
    expect(parking.draws('ab')).toBe(kept);
    expect(released).toEqual(kept ? [] : ['ab']);
  });

  it('is what it was drawn from when it was never drawn', () => {
    expect(drawnFromNow(undefined, { ends } as unknown as EndsMemo)).toBeUndefined();
  });
});
