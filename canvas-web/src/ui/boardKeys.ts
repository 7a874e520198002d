import { RefObject, useCallback, useEffect, useRef } from 'react';
import { ReactFlowInstance } from '@xyflow/react';
import { Box, boxOf, overlaps } from '../core/layout';
import { TabStop, stopAfter, tabStops } from '../core/names';
import { nudgeFor, nudged } from '../core/nudge';
import { PageController } from '../core/page';
import { visibleBox } from '../core/viewWindow';

const STOP = '.react-flow__node, .react-flow__edge';

/** How the marks before and after the view are drawn: not at all. */
export const TAB_MARK = {
  position: 'absolute',
  width: 0,
  height: 0,
  overflow: 'hidden',
  outline: 'none',
} as const;

function stopOf(el: Element | null): TabStop | null {
  const wrapper = el?.closest?.(STOP);
  const id = wrapper?.getAttribute('data-id');
  if (!wrapper || !id) return null;
  return { id, connection: wrapper.classList.contains('react-flow__edge') };
}

function union(a: Box, b: Box): Box {
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

/**
 * Tab and Shift+Tab on the board: from card to card in reading order across the whole board,
 * then on to the connections, and past either end out of the board to what lies before or
 * after it. The view lists connections before cards, so Tab from outside would meet every line
 * first: connections are taken out of the page's own order, and the keyboard coming in from
 * outside lands on the first card (or, going back, on the last connection). A stop out of view
 * is brought into it (and so drawn) before it takes focus.
 *
 * Returns the two unseen marks to put before and after the view: leaving the board, the focus
 * goes to one of them and the browser's own Tab goes on from there.
 */
export function useBoardTabOrder(
  page: PageController,
  flow: ReactFlowInstance,
  root: RefObject<HTMLElement>,
): { before: RefObject<HTMLSpanElement>; after: RefObject<HTMLSpanElement> } {
  const before = useRef<HTMLSpanElement>(null);
  const after = useRef<HTMLSpanElement>(null);

  const focusStop = useCallback(
    (stop: TabStop) => {
      let box: Box | null = null;
      if (stop.connection) {
        const edge = page.edges.find((e) => e.id === stop.id);
        const ends =
          edge && [edge.source, edge.target].map((id) => page.nodes.find((n) => n.id === id));
        if (ends?.[0] && ends[1]) box = union(boxOf(ends[0]), boxOf(ends[1]));
      } else {
        const node = page.nodes.find((n) => n.id === stop.id);
        if (node) box = boxOf(node);
      }
      const vp = flow.getViewport();
      if (box && !overlaps(box, visibleBox(vp, { width: innerWidth, height: innerHeight })))
        void flow.setCenter(box.x + box.w / 2, box.y + box.h / 2, { zoom: vp.zoom });
      const selector = `.react-flow__${stop.connection ? 'edge' : 'node'}[data-id="${CSS.escape(stop.id)}"]`;
      let tries = 0;
      const take = () => {
        const el = root.current?.querySelector<HTMLElement | SVGElement>(selector);
        if (el) el.focus({ preventScroll: true });
        else if (tries++ < 30) requestAnimationFrame(take);
      };
      take();
    },
    [page, flow, root],
  );

  useEffect(() => {
    const el = root.current;
    if (!el) return;
    let pointing = false;
    let last: Element | null = null;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Tab' || e.ctrlKey || e.metaKey || e.altKey) return;
      const from = stopOf(e.target as Element | null);
      if (!from || !el.contains(e.target as Node)) return;
      const next = stopAfter(tabStops(page.nodes, page.edges), from, e.shiftKey);
      if (next) {
        e.preventDefault();
        focusStop(next);
        return;
      }
      // Out of the board: the browser's own Tab goes on from the mark at that end.
      (e.shiftKey ? before : after).current?.focus({ preventScroll: true });
    };
    const onFocus = (e: FocusEvent) => {
      const target = e.target as Element;
      const stop = stopOf(target);
      const came = e.relatedTarget as Element | null;
      const wrapper = target.closest(STOP);
      const restored = wrapper === last;
      last = wrapper;
      // Clicks, moves within the board, the focus coming back to where it was and a field or
      // button inside a card taking it stay as they are.
      if (!stop || target !== wrapper || pointing || restored || stopOf(came)) return;
      // From the page before the board or from the window (which enters at the first card in
      // the page's order going on, at the last going back); any other call to focus() stays.
      const cards = el.querySelectorAll('.react-flow__node');
      let forward: boolean;
      if (came)
        forward = !!(came.compareDocumentPosition(target) & Node.DOCUMENT_POSITION_FOLLOWING);
      else if (wrapper === cards[0]) forward = true;
      else if (wrapper === cards[cards.length - 1]) forward = false;
      else return;
      const stops = tabStops(page.nodes, page.edges);
      const entry = forward ? stops[0] : stops[stops.length - 1];
      if (entry && (entry.id !== stop.id || entry.connection !== stop.connection)) focusStop(entry);
    };
    const down = () => (pointing = true);
    const up = () => (pointing = false);
    el.addEventListener('keydown', onKey);
    el.addEventListener('focusin', onFocus);
    el.addEventListener('pointerdown', down, true);
    window.addEventListener('pointerup', up, true);
    return () => {
      el.removeEventListener('keydown', onKey);
      el.removeEventListener('focusin', onFocus);
      el.removeEventListener('pointerdown', down, true);
      window.removeEventListener('pointerup', up, true);
    };
  }, [page, root, focusStop]);

  return { before, after };
}

/**
 * The arrow keys while the keyboard is on the board itself and not on a card (after a click on
 * the empty board and Ctrl+A, say): they move the selected cards, as from a focused card, each
 * press one undo step. A focused card's presses are the view's own; a board last pressed on a
 * panel, or with a panel open over it, leaves the keys to the panel.
 */
export function useArrowMoves(page: PageController, root: RefObject<HTMLElement>): void {
  useEffect(() => {
    // Where the pointer last went down: on the board (or nowhere yet), or elsewhere on the page.
    let onBoard = true;
    const down = (e: PointerEvent) => {
      onBoard = !!root.current?.contains(e.target as Node);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || e.ctrlKey || e.metaKey || e.altKey) return;
      const by = nudgeFor(e.key, e.shiftKey);
      if (!by || document.body.inert || document.activeElement !== document.body) return;
      const ui = page.ui.get();
      if (!onBoard || ui.map || ui.search || !page.editable) return;
      const next = nudged(page.nodes, by);
      if (!next) return;
      e.preventDefault();
      page.edit(next);
    };
    window.addEventListener('pointerdown', down, true);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('pointerdown', down, true);
      window.removeEventListener('keydown', onKey);
    };
  }, [page, root]);
}
