import { describe, expect, it } from 'vitest';
import {
  boardDocumentObject,
  countItems,
  readBoardDocument,
  writeBoardDocument,
} from '../src/core/document';
import { doc, music } from './helpers';

describe('board document', () => {
  it('round-trips a document and keeps what it does not know', () => {
    const text = doc(
      [
        {
          ...music('a', 'One'),
          futureKey: { deep: [1, 2] },
          selected: true,
          measured: { width: 1, height: 2 },
        },
        {
          id: 'f',
          type: 'frame',
          position: { x: -10, y: 5 },
          width: 400,
          height: 300,
          zIndex: -1,
          data: { title: 'Zone' },
        },
        { id: 'x', type: 'sticker', anything: 'goes' },
      ],
      [
        {
          id: 'e1',
          source: 'a',
          target: 'f',
          data: { researchAction: 'roots', evidence: [{ quote: 'q' }] },
          selected: true,
        },
        { id: 'e2', source: 'a', target: 'x', data: { label: 'to a sticker' } },
      ],
      { viewport: { x: 10, y: 20, zoom: 0.5 }, meta: { owner: 'someone' } },
    );
    const read = readBoardDocument(text);
    expect(read.ok).toBe(true);
    if (!read.ok) return;
    expect(read.content.nodes.map((n) => n.id)).toEqual(['a', 'f']);
    expect(read.content.foreignNodes.map((n) => n.id)).toEqual(['x']);
    expect(read.content.foreignEdges.map((e) => e.id)).toEqual(['e2']);

    const out = JSON.parse(writeBoardDocument(read.content));
    expect(out.version).toBe('reactflow-1');
    expect(out.meta).toEqual({ owner: 'someone' });
    expect(out.viewport).toEqual({ x: 10, y: 20, zoom: 0.5 });
    const a = out.nodes.find((n: { id: string }) => n.id === 'a');
    expect(a.futureKey).toEqual({ deep: [1, 2] });
    expect(a).not.toHaveProperty('selected');
    expect(a).not.toHaveProperty('measured');
    expect(out.nodes.find((n: { id: string }) => n.id === 'x')).toEqual({
      id: 'x',
      type: 'sticker',
      anything: 'goes',
    });
    expect(out.edges.map((e: { id: string }) => e.id).sort()).toEqual(['e1', 'e2']);
    expect(out.edges.find((e: { id: string }) => e.id === 'e1')).not.toHaveProperty('selected');
    // What was written reads back to the same document.
    const again = readBoardDocument(JSON.stringify(out));
    expect(again.ok && JSON.parse(writeBoardDocument(again.content))).toEqual(out);
  });

  it('drops a carried connection once the card at its end is deleted', () => {
    const read = readBoardDocument(
      doc(
        [music('a', 'One'), { id: 'x', type: 'sticker' }],
        [{ id: 'e', source: 'a', target: 'x' }],
      ),
    );
    if (!read.ok) throw new Error(read.error);
    const out = boardDocumentObject({ ...read.content, nodes: [] });
    expect(out.edges).toEqual([]);
  });

  it.each([
    ['not JSON', '{"version":'],
    ['not an object', '[1,2]'],
    ['another version', JSON.stringify({ version: 'canvas-0', nodes: [], edges: [] })],
    ['no version', JSON.stringify({ nodes: [], edges: [] })],
    ['nodes not a list', JSON.stringify({ version: 'reactflow-1', nodes: {}, edges: [] })],
    ['no edges', JSON.stringify({ version: 'reactflow-1', nodes: [] })],
    ['node without id', doc([{ type: 'music', position: { x: 0, y: 0 }, data: {} }])],
    ['duplicate node ids', doc([music('a', 'One'), music('a', 'Two')])],
    ['node without position', doc([{ id: 'a', type: 'music', data: {} }])],
    [
      'position not finite',
      doc([{ id: 'a', type: 'note', position: { x: 'left', y: 0 }, data: {} }]),
    ],
    ['music node without data', doc([{ id: 'a', type: 'music', position: { x: 0, y: 0 } }])],
    ['edge without ends', doc([music('a', 'One')], [{ id: 'e', source: 'a' }])],
    [
      'edge data not an object',
      doc([music('a', 'One')], [{ id: 'e', source: 'a', target: 'a', data: 'x' }]),
    ],
  ])('refuses a document with %s', (_name, text) => {
    expect(readBoardDocument(text).ok).toBe(false);
  });

  it('gives connections without a usable id a fresh one', () => {
    const read = readBoardDocument(
      doc(
        [music('a', 'One'), music('b', 'Two')],
        [
          { source: 'a', target: 'b' },
          { id: 'e', source: 'b', target: 'a' },
          { id: 'e', source: 'a', target: 'b' },
        ],
      ),
    );
    if (!read.ok) throw new Error(read.error);
    const ids = read.content.edges.map((e) => e.id);
    expect(new Set(ids).size).toBe(3);
    expect(ids).toContain('e');
  });

  it('counts music cards that stand for an item, and notes', () => {
    const read = readBoardDocument(
      doc([
        music('a', 'One'),
        music('p', 'Placeholder', { isPlaceholder: true }),
        { id: 'n', type: 'note', position: { x: 0, y: 0 }, data: { text: 'hi' } },
        { id: 'f', type: 'frame', position: { x: 0, y: 0 }, data: { title: 'Z' } },
      ]),
    );
    if (!read.ok) throw new Error(read.error);
    expect(countItems(read.content.nodes)).toBe(2);
  });
});

describe('documents the app could not store or the page could not write', () => {
  it('writes half of a surrogate pair as a replacement character, whole pairs unchanged', () => {
    const read = readBoardDocument(
      doc(
        [
          {
            id: 'n',
            type: 'note',
            position: { x: 0, y: 0 },
            data: { text: 'a\ud800b \ud83c\udfb5 \udc00' },
          },
        ],
        [],
        { ['k\udbff']: 1 },
      ),
    );
    expect(read.ok).toBe(true);
    if (!read.ok) return;
    const text = writeBoardDocument(read.content);
    const back = JSON.parse(text);
    expect(back.nodes[0].data.text).toBe('a\ufffdb \ud83c\udfb5 \ufffd');
    expect(back['k\ufffd']).toBe(1);
    expect(text).not.toMatch(/\\ud[89a-f]/i);
  });

  it('leaves text alone that only reads like an escaped half pair', () => {
    const note = {
      id: 'n',
      type: 'note',
      position: { x: 0, y: 0 },
      data: { text: 'C:\\ud800\\x' },
    };
    const read = readBoardDocument(doc([note]));
    if (!read.ok) throw new Error(read.error);
    expect(JSON.parse(writeBoardDocument(read.content)).nodes[0].data.text).toBe('C:\\ud800\\x');
  });

  it('refuses a document nested deeper than the writer can write, and takes one just within', () => {
    const nested = (levels: number) => '['.repeat(levels) + ']'.repeat(levels);
    const deep = `{"version":"reactflow-1","nodes":[{"id":"a","type":"note","position":{"x":0,"y":0},"data":{"x":${nested(20000)}}}],"edges":[]}`;
    expect(readBoardDocument(deep)).toEqual({
      ok: false,
      error: 'The board document is nested too deeply.',
    });
    const fine = `{"version":"reactflow-1","nodes":[{"id":"a","type":"note","position":{"x":0,"y":0},"data":{"x":${nested(400)}}}],"edges":[]}`;
    const read = readBoardDocument(fine);
    expect(read.ok).toBe(true);
    if (read.ok) expect(() => writeBoardDocument(read.content)).not.toThrow();
  });
});
