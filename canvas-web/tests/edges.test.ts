import { describe, expect, it } from 'vitest';
import { arrowHead, geometryOf } from '../src/ui/edgeGeometry';
import { Curve, curvePath } from '../src/ui/lineClip';
import { EdgeTags } from '../src/ui/edgeTags';
import { LineLayer, RestingLine } from '../src/ui/lineLayer';

const points = (path: string) =>
  [...path.matchAll(/(-?[\d.]+),(-?[\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);

describe('connection arrow heads', () => {
  it('is the stock marker triangle, its tip just past the end of the line', () => {
    // 0.7 line widths per marker unit: tip 1 unit past the end, base 9 units back, 10 wide.
    expect(points(arrowHead(100, 0, 1, 0, 1.6))).toEqual([
      [101.12, 0],
      [89.92, 5.6],
      [89.92, -5.6],
    ]);
  });

  it('points the way the curve arrives at the target card', () => {
    const a = { cx: 0, cy: 0, hw: 50, hh: 20 };
    const b = { cx: 400, cy: 300, hw: 50, hh: 20 };
    const g = geometryOf(a, b);
    const [tip, left, right] = points(g.arrow);
    const base = [(left[0] + right[0]) / 2, (left[1] + right[1]) / 2];
    // From the middle of the base through the tip runs along the curve's last direction.
    const dir = [tip[0] - base[0], tip[1] - base[1]];
    const len = Math.hypot(dir[0], dir[1]);
    expect(dir[0] / len).toBeCloseTo(g.end.ux, 3);
    expect(dir[1] / len).toBeCloseTo(g.end.uy, 3);
    // The line ends on the target card's border.
    expect(g.end.y).toBeCloseTo(b.cy - b.hh, 6);
  });
});

const line = (kind: string, curve: Curve, arrow: string): RestingLine => ({
  kind,
  path: curvePath(curve),
  arrow,
  curve,
});

describe('connections drawn together', () => {
  it('draws each line in a path of its own, kind by kind, and changes only when a line does', () => {
    const layer = new LineLayer();
    let notified = 0;
    layer.subscribe(() => notified++);
    layer.put('a', line('credit', [0, 0, 1, 1, 2, 2], 'Ma'));
    layer.put('b', line('influence', [5, 5, 6, 6, 7, 7], 'Mb'));
    layer.put('c', line('credit', [9, 9, 8, 8, 7, 7], 'Mc'));
    expect(layer.paths()).toEqual({
      lines: [
        ['a', 'credit', 'M0,0 Q1,1 2,2'],
        ['c', 'credit', 'M9,9 Q8,8 7,7'],
        ['b', 'influence', 'M5,5 Q6,6 7,7'],
      ],
      arrows: [
        ['a', 'Ma'],
        ['b', 'Mb'],
        ['c', 'Mc'],
      ],
    });
    // The same line again, or dropping one that is not there, draws nothing again.
    layer.put('a', line('credit', [0, 0, 1, 1, 2, 2], 'Ma'));
    layer.drop('missing');
    expect(notified).toBe(3);
    layer.drop('b');
    expect(layer.paths()).toEqual({
      lines: [
        ['a', 'credit', 'M0,0 Q1,1 2,2'],
        ['c', 'credit', 'M9,9 Q8,8 7,7'],
      ],
      arrows: [
        ['a', 'Ma'],
        ['c', 'Mc'],
      ],
    });
    expect(notified).toBe(4);
  });
});

describe('connection labels placed together', () => {
  it('tells the labels once for all put in one go, and places them then', async () => {
    const layer = new LineLayer();
    const told: (number | undefined)[] = [];
    // As a label's subscriber does: when told, it asks where its label goes.
    layer.subscribeLabels(() => told.push(layer.labelAt('l0')?.y));
    for (let i = 0; i < 20; i++)
      layer.putLabel({ id: `l${i}`, w: 80, h: 16, curve: [0, 0, 100, 0, 200, 0], room: 0 });
    expect(told).toEqual([]);
    await Promise.resolve();
    expect(told).toEqual([0]);
    layer.dropLabel('l1');
    layer.dropLabel('l2');
    await Promise.resolve();
    expect(told).toEqual([0, 0]);
  });
});

describe('labels as drawn', () => {
  const tag = (id: string, own = false, text = id) => ({
    id,
    w: 40,
    h: 16,
    text,
    evidence: 0,
    selected: false,
    own,
  });

  it("keeps a drawing's list while only the other drawing changes", () => {
    const tags = new EdgeTags();
    tags.put(tag('a'));
    tags.put(tag('b'));
    const resting = tags.list(false);
    tags.put(tag('c', true));
    tags.put(tag('c', true, 'renamed'));
    expect(tags.list(false)).toBe(resting);
    expect(tags.list(true).map((t) => t.text)).toEqual(['renamed']);
  });

  it('moves a label between the drawings and draws it last there', () => {
    const tags = new EdgeTags();
    for (const id of ['a', 'b', 'c']) tags.put(tag(id));
    tags.put(tag('a', true));
    tags.put(tag('a'));
    expect(tags.list(false).map((t) => t.id)).toEqual(['b', 'c', 'a']);
    expect(tags.list(true)).toEqual([]);
  });

  it('tells of no change for the same label again', () => {
    const tags = new EdgeTags();
    let told = 0;
    tags.subscribe(() => told++);
    tags.put(tag('a'));
    tags.put(tag('a'));
    tags.drop('b');
    expect(told).toBe(1);
  });
});
