import { useSyncExternalStore } from 'react';
import { useBoard, usePage } from '../context';
import {
  BookIcon,
  FitIcon,
  FrameIcon,
  ListIcon,
  PauseIcon,
  PlayIcon,
  PlayingBars,
  RedoIcon,
  SearchIcon,
  SparkIcon,
  StickyIcon,
  UndoIcon,
} from '../icons';

export function Toolbar() {
  const page = usePage();
  const shown = useBoard((s) => s.boardId !== null);
  const ro = useBoard((s) => !s.readable);
  const canUndo = useBoard((s) => s.canUndo);
  const canRedo = useBoard((s) => s.canRedo);
  if (!shown) return null;
  return (
    <div className="toolbar" role="toolbar">
      <button title="Add music (/)" disabled={ro} onClick={() => page.search.open('catalog')}>
        <SearchIcon />
      </button>
      <button title="Add note (N)" disabled={ro} onClick={() => page.addNote()}>
        <StickyIcon />
      </button>
      <button title="Add section" disabled={ro} onClick={() => page.addFrame()}>
        <FrameIcon />
      </button>
      <span className="sep" />
      <button title="Undo (Ctrl+Z)" disabled={!canUndo} onClick={() => page.undo()}>
        <UndoIcon />
      </button>
      <button title="Redo (Ctrl+Shift+Z)" disabled={!canRedo} onClick={() => page.redo()}>
        <RedoIcon />
      </button>
      <button title="Zoom to fit" onClick={() => page.port.fitView()}>
        <FitIcon />
      </button>
      <span className="sep" />
      <button title="Listen later and saved views" onClick={() => page.listening.open()}>
        <ListIcon />
      </button>
      <button title="Research library" onClick={() => page.messenger.researchLibrary()}>
        <BookIcon />
      </button>
      <button title="Research" onClick={() => page.messenger.openAIPanel()}>
        <SparkIcon />
      </button>
    </div>
  );
}

export function NowPlayingChip() {
  const page = usePage();
  const marks = useSyncExternalStore(page.marks.subscribe, page.marks.get);
  const np = marks.nowPlaying;
  if (!np || !np.title) return null;
  const active = np.isPlaying || np.isBuffering;
  return (
    <div className="now-playing">
      <button
        className="np-toggle"
        title={active ? 'Pause' : 'Play'}
        onClick={() => page.messenger.togglePlayPause()}
      >
        {active ? <PauseIcon size={14} /> : <PlayIcon size={14} />}
      </button>
      <button
        className="np-text"
        title="Show on board"
        onClick={() => np.shapeId && page.focusShape(np.shapeId)}
      >
        <span className="np-title">{np.title}</span>
        {np.subtitle && <span className="np-sub">{np.subtitle}</span>}
      </button>
      {np.isPlaying && <PlayingBars />}
    </div>
  );
}
