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
