import { ReactFlowProvider } from '@xyflow/react';
import { ReactNode, useEffect, useLayoutEffect, useRef } from 'react';
import { PageController } from '../core/page';
import { Canvas } from './Canvas';
import { PageContext, useBoard, usePage, useUi } from './context';
import { EvidencePanel } from './panels/EvidencePanel';
import { ListeningPanel } from './panels/ListeningPanel';
import { MapOverlay } from './panels/MapOverlay';
import { PageMenu } from './panels/PageMenu';
import { PromptDialog } from './panels/PromptDialog';
import { ResearchPanel } from './panels/ResearchPanel';
import { SearchPanel } from './panels/SearchPanel';
import { TracksPanel } from './panels/TracksPanel';
import { Toolbar, NowPlayingChip } from './panels/Toolbar';
import { SidePanelReporter } from './sidePanels';

function Toast() {
  const page = usePage();
  const toast = useUi((s) => s.toast);
  useEffect(() => {
    if (!toast) return;
    const t = setTimeout(() => page.ui.set({ toast: null }), 3600);
    return () => clearTimeout(t);
  }, [toast, page]);
  if (!toast) return null;
  return (
    <div className="toast" role="status" key={toast.key}>
      {toast.text}
    </div>
  );
}

function EmptyState() {
  const page = usePage();
  const empty = useBoard((s) => s.boardId !== null && s.readable && s.nodes.length === 0);
  if (!empty) return null;
  return (
    <div className="empty">
      <h1>Start a map of music</h1>
      <p>
        Add songs, albums, artists and playlists, then ask for their influences, credits and missing
        links.
      </p>
      <div className="empty-actions">
        <button
          className="primary"
          onClick={() => page.ui.set({ prompt: { kind: 'curate', text: '' } })}
        >
          Curate from a sentence
        </button>
        <button onClick={() => page.search.open('catalog')}>Search music</button>
        <button onClick={() => page.messenger.addFavoritesToBoard()}>Add my favourite songs</button>
        <button onClick={() => page.ui.set({ prompt: { kind: 'scene', text: '' } })}>
          Research a scene
        </button>
      </div>
      <ul className="empty-tips">
        <li>
          <span className="tip-key">Ctrl+K</span> quick search adds songs, albums, artists or
          playlists
        </li>
        <li>
          <span className="tip-key">Right-click</span> for notes, sections and more
        </li>
        <li>
          <span className="tip-key">/</span> search music · <span className="tip-key">N</span> new
          note
        </li>
      </ul>
    </div>
  );
}

function Unreadable() {
  const readable = useBoard((s) => s.readable);
  const error = useBoard((s) => s.error);
  if (readable) return null;
  // The reader's own sentence, without its full stop inside the brackets.
  const reason = (error ?? '').replace(/[.\s]+$/, '');
  return (
    <div className="banner">
      This board could not be read ({reason}). It is kept as stored and nothing here will change it.
    </div>
  );
}

/**
 * The board and its own controls. The sonic map covers them: while it is open they take neither
 * the keyboard nor the pointer, so Tab walks the map and nothing hidden under it.
 */
function BoardLayers({ children }: { children: ReactNode }) {
  const covered = useUi((s) => !!s.map);
  const layers = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    layers.current?.toggleAttribute('inert', covered);
  }, [covered]);
  return (
    <div ref={layers} className="board-layers">
      {children}
    </div>
  );
}

export function App({ page }: { page: PageController }) {
  return (
    <PageContext.Provider value={page}>
      <ReactFlowProvider>
        <BoardLayers>
          <Canvas />
          <EmptyState />
          <Unreadable />
          <Toolbar />
        </BoardLayers>
        <SearchPanel />
        <TracksPanel />
        <EvidencePanel />
        <ResearchPanel />
        <ListeningPanel />
        <MapOverlay />
        <PromptDialog />
        <NowPlayingChip />
        <Toast />
        <PageMenu />
        <SidePanelReporter />
      </ReactFlowProvider>
    </PageContext.Provider>
  );
}
