// The app lays its own messages over the board, and must keep them off the page's side panels:
// the page tells it how far in from each side its open panels reach.
import { useEffect, useLayoutEffect, useRef } from 'react';
import { usePage, useUi } from './context';

export interface SideSpans {
  left: number;
  right: number;
}

export interface PanelBox {
  left: number;
  right: number;
  /** The edge the panel is set from. */
  side: 'left' | 'right';
}

/** How far in from each side of a page `width` wide the given panels reach. */
export function sideSpans(boxes: PanelBox[], width: number): SideSpans {
  const spans: SideSpans = { left: 0, right: 0 };
  for (const box of boxes) {
    if (box.right <= box.left) continue;
    if (box.side === 'left') spans.left = Math.max(spans.left, Math.ceil(box.right));
    else spans.right = Math.max(spans.right, Math.ceil(width - box.left));
  }
  return spans;
}

/** The page's side panels as they stand; a panel is set from the right edge unless it says. */
function shownPanels(): PanelBox[] {
  return [...document.querySelectorAll<HTMLElement>('aside.panel')].map((e) => {
    const r = e.getBoundingClientRect();
    return { left: r.left, right: r.right, side: e.dataset.side === 'left' ? 'left' : 'right' };
  });
}

/** Posts the spans whenever a panel opens, closes or moves, and when the page is resized. */
export function SidePanelReporter() {
  const page = usePage();
  // What decides which panels show and where; the map covers them all.
  const shown = useUi(
    (u) => `${!!u.map}|${u.evidenceEdgeId ?? ''}|${!!u.research}|${u.listeningOpen}|${!!u.tracks}`,
  );
  const last = useRef('');
  const report = useRef(() => {});
  report.current = () => {
    const covered = !!page.ui.get().map;
    const boxes = covered ? [] : shownPanels();
    const spans = sideSpans(boxes, document.documentElement.clientWidth);
    const key = `${spans.left},${spans.right}`;
    if (key === last.current) return;
    last.current = key;
    page.messenger.sidePanels(spans.left, spans.right);
  };
  useLayoutEffect(() => report.current(), [shown]);
  useEffect(() => {
    const onResize = () => report.current();
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return null;
}
