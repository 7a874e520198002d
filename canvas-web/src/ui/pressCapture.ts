// While the view pans or cards are dragged, every move of the pointer would have the engine
// find what lies under it, through every card and connection on show, though the gesture's
// target is known: the pointer is captured by it instead, which the engine takes as the target
// without looking. The capture ends with the press.

import { RefObject, useCallback, useEffect, useRef } from 'react';

interface Press {
  pointerId: number;
  target: Element;
}

/**
 * Remembers the last press within `root`; the function it gives has the pressed pointer
 * captured by an element (the pane for a pan, the card's wrapper for a drag).
 */
export function usePressCapture(
  root: RefObject<HTMLElement>,
): (pick: (pressed: Element) => Element | null | undefined) => void {
  const press = useRef<Press | null>(null);
  useEffect(() => {
    const el = root.current;
    if (!el) return;
    const down = (e: PointerEvent) => {
      press.current =
        e.target instanceof Element ? { pointerId: e.pointerId, target: e.target } : null;
    };
    const up = (e: PointerEvent) => {
      if (press.current?.pointerId === e.pointerId) press.current = null;
    };
    el.addEventListener('pointerdown', down, true);
    window.addEventListener('pointerup', up, true);
    window.addEventListener('pointercancel', up, true);
    return () => {
      el.removeEventListener('pointerdown', down, true);
      window.removeEventListener('pointerup', up, true);
      window.removeEventListener('pointercancel', up, true);
    };
  }, [root]);
  return useCallback((pick) => {
    const p = press.current;
    const by = p && pick(p.target);
    if (!p || !by) return;
    try {
      by.setPointerCapture(p.pointerId);
    } catch {
      // The pointer went up before the gesture began: nothing to capture.
    }
  }, []);
}
