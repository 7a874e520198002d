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
