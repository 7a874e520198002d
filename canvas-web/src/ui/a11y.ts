import { RefObject, useLayoutEffect } from 'react';

/**
 * Names the focusable wrapper the view draws around a card or a connection (".react-flow__node",
 * ".react-flow__edge") by what it shows. The wrapper takes its name from the record, and a
 * record carrying it would have to be copied for every card in view whenever the board
 * changes; set on the element, it costs a write only when the name changes.
 */
export function useWrapperName(ref: RefObject<Element>, wrapper: string, name: string): void {
  useLayoutEffect(() => {
    ref.current?.closest(wrapper)?.setAttribute('aria-label', name);
  }, [ref, wrapper, name]);
}

/**
 * Takes the connection's wrapper out of the page's Tab order while it stays focusable: the view
 * lists connections before cards, and the board's own Tab handling reaches them after the cards.
 * Set on the element for the reason above; the view does not set it again while it stays.
 */
export function useOutOfTabOrder(ref: RefObject<Element>, wrapper: string, drawn: boolean): void {
  useLayoutEffect(() => {
    if (drawn) ref.current?.closest(wrapper)?.setAttribute('tabindex', '-1');
  }, [ref, wrapper, drawn]);
}
