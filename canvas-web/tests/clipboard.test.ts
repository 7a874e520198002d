import { describe, expect, it } from 'vitest';
import { CLIP_STEP, clipText, readClip, writeClip } from '../src/core/clipboard';
import { BoardNode } from '../src/core/types';
import { cardMenu } from '../src/ui/menus';
import { BOARD_A, BOARD_B, doc, makePage, music } from './helpers';

// A section holding a song, an artist outside it, a note, a connection from the song to the
// artist and one from the artist to the note.
const section = {
  id: 'sec',
  type: 'frame',
  position: { x: -40, y: -60 },
  width: 340,
  height: 220,
  data: { title: 'Roots' },
};
const board = doc(
  [
    section,
    music('song', 'Glasshouse'),
    { ...music('artist', 'Bossa Nova Trio', { kind: 'artist' }), position: { x: 600, y: 0 } },
    {
      id: 'note',
      type: 'note',
      position: { x: 600, y: 300 },
      data: { text: 'Listen for the brushes' },
    },
  ],
  [
    { id: 'e1', source: 'song', target: 'artist', type: 'evidence', data: { label: 'echoes' } },
    { id: 'e2', source: 'artist', target: 'note', type: 'evidence', data: {} },
  ],
);

const byTitle = (nodes: BoardNode[], title: string) =>
  nodes.filter((n) => n.data.title === title || n.data.text === title);

describe('copy and paste of cards, notes and sections', () => {
  it('takes a section with its cards and their connection to another board, as one undo step', () => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, board, undefined);
    page.select(['sec', 'artist']);
    const text = writeClip(page.copySelection()!);
    const clip = readClip(text)!;
    // The section brings the song inside it; the note was not chosen, nor its connection.
    expect(clip.nodes.map((n) => n.id).sort()).toEqual(['artist', 'sec', 'song']);
    expect(clip.edges.map((e) => e.id)).toEqual(['e1']);
    expect(clipText(clip).split('\n')).toEqual([
      'Roots',
      'Glasshouse — Artist',
      'Bossa Nova Trio — Artist',
    ]);

    page.loadBoard(
      BOARD_B,
      doc([{ ...music('other', 'Café'), position: { x: 0, y: 600 } }]),
      undefined,
    );
    page.pasteClip(clip);
    expect(page.nodes).toHaveLength(4);
    const song = byTitle(page.nodes, 'Glasshouse')[0];
    const artist = byTitle(page.nodes, 'Bossa Nova Trio')[0];
    // New records where they were on the first board, selected, linked as they were.
    expect(song.id).not.toBe('song');
    expect(song.position).toEqual({ x: 0, y: 0 });
    expect(song.data.musicKitId).toBe('mk-song');
    expect(page.nodes.filter((n) => n.selected).map((n) => n.data.title)).toEqual(
      expect.arrayContaining(['Roots', 'Glasshouse', 'Bossa Nova Trio']),
    );
    expect(page.nodes.find((n) => n.id === 'other')!.selected).toBeFalsy();
    expect(page.edges).toHaveLength(1);
    expect(page.edges[0]).toMatchObject({
      source: song.id,
      target: artist.id,
      data: { label: 'echoes' },
    });
    expect(page.edges[0].id).not.toBe('e1');

    page.undo();
    expect(page.nodes.map((n) => n.id)).toEqual(['other']);
    expect(page.edges).toHaveLength(0);
    page.redo();
    expect(page.nodes).toHaveLength(4);
    expect(page.edges).toHaveLength(1);
  });

  it.each([
    ['pasted on another board, where it was', 'paste-elsewhere', 0],
    ['pasted on its own board, a step off the original', 'paste', 1],
    ['pasted there again, a step off the first copy', 'paste-twice', 2],
    ['duplicated, a step off the original', 'duplicate', 1],
    ['duplicated on a board where it is not (the copy moved)', 'duplicate-moved', 1],
  ])('lands %s', (_name, how, steps) => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, board, undefined);
    page.select(['note']);
    const clip = page.copySelection()!;
    if (how === 'paste-elsewhere') {
      page.loadBoard(BOARD_B, doc([]), undefined);
      page.pasteClip(clip);
    } else if (how === 'paste') page.pasteClip(clip);
    else if (how === 'paste-twice') {
      page.pasteClip(clip);
      page.pasteClip(clip);
    } else if (how === 'duplicate') page.duplicateSelection();
    else {
      page.edit(
        page.nodes.map((n) => (n.id === 'note' ? { ...n, position: { x: 0, y: 900 } } : n)),
      );
      page.select(['note']);
      page.duplicateSelection();
      const copy = byTitle(page.nodes, 'Listen for the brushes').find((n) => n.id !== 'note')!;
      expect(copy.position).toEqual({ x: CLIP_STEP, y: 900 + CLIP_STEP });
      return;
    }
    const notes = byTitle(page.nodes, 'Listen for the brushes');
    const newest = notes[notes.length - 1];
    expect(newest.position).toEqual({ x: 600 + steps * CLIP_STEP, y: 300 + steps * CLIP_STEP });
    expect(new Set(notes.map((n) => n.id)).size).toBe(notes.length);
  });

  it.each([
    ['a section, with the card inside it', 'sec', 'Duplicate Section', ['Roots', 'Glasshouse']],
    ['a note', 'note', 'Duplicate', ['Listen for the brushes']],
    ['a card', 'artist', 'Duplicate', ['Bossa Nova Trio']],
  ])('duplicates %s from its menu', (_name, id, entry, copied) => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, board, undefined);
    const node = page.nodes.find((n) => n.id === id)!;
    cardMenu(page, node, [node]).find((item) => item.title === entry)!.action!();
    const fresh = page.nodes.filter((n) => !['sec', 'song', 'artist', 'note'].includes(n.id));
    expect(fresh.map((n) => n.data.title ?? n.data.text).sort()).toEqual([...copied].sort());
    expect(fresh.every((n) => n.selected)).toBe(true);
  });

  it('cuts the selection as one step, and pastes it back', () => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, board, undefined);
    page.select(['song', 'artist']);
    const clip = page.cutSelection()!;
    expect(page.nodes.map((n) => n.id)).toEqual(['sec', 'note']);
    // The connection to the note went with the artist.
    expect(page.edges).toHaveLength(0);
    page.pasteClip(clip);
    expect(byTitle(page.nodes, 'Glasshouse')[0].position).toEqual({ x: 0, y: 0 });
    expect(page.edges).toHaveLength(1);
    page.undo();
    page.undo();
    expect(page.nodes).toHaveLength(4);
    expect(page.edges.map((e) => e.id)).toEqual(['e1', 'e2']);
  });

  it('copies nothing without a selection and pastes nothing on a read-only board', () => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, board, undefined);
    expect(page.copySelection()).toBeNull();
    page.select(['note']);
    const clip = page.copySelection()!;
    page.loadBoard(BOARD_B, '{"version":"other-9","nodes":[]}', undefined);
    page.pasteClip(clip);
    page.duplicateSelection();
    expect(page.nodes).toHaveLength(0);
  });

  it.each([
    ['text that is not JSON', 'Glasshouse — Artist'],
    ['JSON without records', '{"version":1,"nodes":[]}'],
    ['a record without a place', '{"nodes":[{"id":"a","type":"note","data":{}}]}'],
    ['a record without data', '{"nodes":[{"id":"a","type":"note","position":{"x":0,"y":0}}]}'],
    [
      'two records sharing an id',
      '{"nodes":[{"id":"a","type":"note","position":{"x":0,"y":0},"data":{}},{"id":"a","type":"note","position":{"x":9,"y":9},"data":{}}]}',
    ],
    [
      'records nested deeper than a board document may be',
      `{"nodes":[{"id":"a","type":"note","position":{"x":0,"y":0},"data":{"x":${'['.repeat(600)}${']'.repeat(600)}}}]}`,
    ],
    [
      'only records a board does not draw',
      '{"nodes":[{"id":"a","type":"script","position":{"x":0,"y":0},"data":{}}]}',
    ],
  ])('reads no clip from %s', (_name, text) => {
    expect(readClip(text)).toBeNull();
  });

  it('reads a clip whose connections lost an end without them', () => {
    const clip = readClip(
      JSON.stringify({
        nodes: [
          {
            id: 'a',
            type: 'note',
            position: { x: 1, y: 2 },
            data: { text: 'kept' },
            selected: true,
          },
        ],
        edges: [{ id: 'x', source: 'a', target: 'gone' }],
      }),
    )!;
    expect(clip.nodes).toEqual([
      { id: 'a', type: 'note', position: { x: 1, y: 2 }, data: { text: 'kept' } },
    ]);
    expect(clip.edges).toEqual([]);
  });
});
