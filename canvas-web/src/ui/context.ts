import { createContext, useContext, useSyncExternalStore } from 'react';
import { BoardState } from '../core/board';
import { PageController } from '../core/page';
import { UiState } from '../core/uiState';

export const PageContext = createContext<PageController | null>(null);

export function usePage(): PageController {
  const page = useContext(PageContext);
  if (!page) throw new Error('PageContext missing');
  return page;
}

export function useUi<T>(select: (s: UiState) => T): T {
  const page = usePage();
  return useSyncExternalStore(page.ui.subscribe, () => select(page.ui.get()));
}

/**
 * One value of the board's state: the component draws again when that value changes, not on
 * every change of the board (each frame of a drag changes its cards).
 */
export function useBoard<T>(select: (s: BoardState) => T): T {
  const page = usePage();
  return useSyncExternalStore(page.model.subscribe, () => select(page.model.getState()));
}

/** The marks of one card as a number, so only cards whose marks change re-render. */
export function useCardFlags(
  id: string,
  musicKitId: string,
  kind: string,
  title: string,
  subtitle: string,
): number {
  const page = usePage();
  return useSyncExternalStore(page.marks.subscribe, () =>
    page.marks.flags(id, musicKitId, kind, title, subtitle),
  );
}

export function useEdgeBusy(id: string): boolean {
  const page = usePage();
  return useSyncExternalStore(page.marks.subscribe, () => page.marks.edgeBusy(id));
}
