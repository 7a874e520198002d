// A click on a connection's label does what a click on its line does, and a right-click opens
// the connection's menu. The labels' layers listen once for all their labels, so a label
// costs nothing more than its box, and the pointer goes through them while the view pans or
// cards are dragged (styles/canvas.css).

import { useEffect } from 'react';
import { useStoreApi } from '@xyflow/react';

/** What the pointer can meet in a labels' layer: an element and the ones it lies in. */
export interface TagPart {
  parentNode: TagPart | null;
  getAttribute(name: string): string | null;
}

/**
 * The connection whose label holds `part`, short of `host` (the labels' layer); none off the
 * labels, or when the connection is no longer on the board (a label outlasts its connection's
 * element for a frame or two).
 */
export function connectionOfTag(
  part: TagPart | null,
  host: TagPart,
  onBoard: (id: string) => boolean,
): string | null {
  for (let at = part; at && at !== host; at = at.parentNode) {
    const id = at.getAttribute('data-edge');
    if (id !== null) return onBoard(id) ? id : null;
  }
  return null;
}

/**
 * Listens on the labels' layers for clicks and right-clicks on a label; `onMenu` opens the
 * connection's menu.
 */
export function useTagHits(
  hosts: readonly HTMLElement[],
  onMenu: (e: MouseEvent, id: string) => void,
): void {
  const store = useStoreApi();
  useEffect(() => {
    const onBoard = (id: string) => store.getState().edgeLookup.has(id);
    const idOf = (e: MouseEvent) =>
      connectionOfTag(
        e.target as unknown as TagPart,
        e.currentTarget as unknown as TagPart,
        onBoard,
      );
    // As the view selects on a click on a line: with the multiple selection key, a selected
    // connection is taken out of the selection.
    const onClick = (e: MouseEvent) => {
      const id = idOf(e);
      if (id === null) return;
      const { edgeLookup, multiSelectionActive, unselectNodesAndEdges, addSelectedEdges } =
        store.getState();
      store.setState({ nodesSelectionActive: false });
      const edge = edgeLookup.get(id);
      if (edge?.selected && multiSelectionActive)
        unselectNodesAndEdges({ nodes: [], edges: [edge] });
      else addSelectedEdges([id]);
    };
    const onContext = (e: MouseEvent) => {
      const id = idOf(e);
      if (id !== null) onMenu(e, id);
    };
    for (const h of hosts) {
      h.addEventListener('click', onClick);
      h.addEventListener('contextmenu', onContext);
    }
    return () => {
      for (const h of hosts) {
        h.removeEventListener('click', onClick);
        h.removeEventListener('contextmenu', onContext);
      }
    };
  }, [store, hosts, onMenu]);
}
