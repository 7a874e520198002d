import { describe, expect, it } from 'vitest';
import { cardMenu, paneMenu, selectionMenu } from '../src/ui/menus';
import { BOARD_A, doc, makePage, music } from './helpers';

const note = (id: string) => ({
  id,
  type: 'note',
  position: { x: 0, y: 400 },
  data: { text: 'Idea' },
});

describe('the menu of a selection', () => {
  it.each([
    ['two notes', [note('n1'), note('n2')], 'Play Cards', false],
    ['a note and a song', [note('n1'), music('a', 'Start')], 'Play 1 Card', true],
    ['two songs', [music('a', 'Start'), music('b', 'End')], 'Play 2 Cards', true],
  ])('names what its play item plays: %s', (_n, nodes, title, enabled) => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, doc(nodes), undefined);
    const [play] = selectionMenu(page, page.nodes);
    expect(play.title).toBe(title);
    expect(!!play.action).toBe(enabled);
  });
});

describe('connecting from the menu of a selection', () => {
  const left = { ...music('a', 'Start'), position: { x: 0, y: 0 } };
  const right = { ...music('b', 'End'), position: { x: 400, y: 10 } };
  it.each([
    ['two cards, from the left one to the other', [right, left], [], ['a', 'b']],
    ['a card and a note, from the one above', [note('n1'), left], [], ['a', 'n1']],
    ['two cards already linked the other way', [left, right], [['b', 'a']], null],
    ['three cards', [left, right, note('n1')], [], null],
  ])('%s', (_name, nodes, links, made) => {
    const { page } = makePage();
    const edges = links.map(([source, target]) => ({ id: `${source}-${target}`, source, target }));
    page.loadBoard(BOARD_A, doc(nodes, edges), undefined);
    const connect = selectionMenu(page, page.nodes).find((item) => item.title === 'Connect')!;
    expect(!!connect.action).toBe(made !== null);
    if (!made) return;
    connect.action!();
    expect(page.edges.map((e) => [e.source, e.target])).toEqual([made]);
    page.undo();
    expect(page.edges).toHaveLength(0);
  });
});

describe('the menu of the background', () => {
  it('names the listening panel as the Playback menu does', () => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, doc([]), undefined);
    const titles = paneMenu(page, { x: 0, y: 0 }).map((item) => item.title);
    expect(titles).toContain('Listen Later and Saved Views…');
  });
});

describe('the menu of a card', () => {
  it.each([
    ['an album', 'album', true],
    ['an artist', 'artist', true],
    ['a song', 'song', false],
    ['a playlist', 'playlist', false],
  ])('offers its tracks only where there is a list: %s', (_n, kind, enabled) => {
    const { page } = makePage();
    page.loadBoard(BOARD_A, doc([music('a', 'One', { kind })]), undefined);
    const item = cardMenu(page, page.nodes[0], []).find((i) => i.title === 'Show Tracks');
    expect(!!item?.action).toBe(enabled);
  });
});
