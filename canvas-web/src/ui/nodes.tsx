import { memo, useEffect, useRef, useState } from 'react';
import { Handle, NodeProps, NodeResizer, Position } from '@xyflow/react';
import {
  MARK_BUSY,
  MARK_FAVORITE,
  MARK_FOCUS,
  MARK_HEARD,
  MARK_LAST_HEARD,
  MARK_PLAYING,
  MARK_PREVIEW_PLAYING,
  MARK_PREVIEW_WAIT,
} from '../core/marks';
import { cardOf } from '../core/records';
import { BoardNode, FRAME_MIN } from '../core/types';
import { artworkSrc, formatDuration, initialsOf, toneOf } from './art';
import { useCardFlags, usePage, useUi } from './context';
import { DiscIcon, HeadphonesIcon, HeartIcon, ListIcon, NoteIcon, PersonIcon, PlayIcon, PlayingBars } from './icons';

type AnyProps = NodeProps & { data: Record<string, unknown> };

const KIND_LABEL: Record<string, string> = { song: 'Song', album: 'Album', playlist: 'Playlist', artist: 'Artist' };

const KIND_GLYPH: Record<string, (p: { size?: number }) => JSX.Element> = { song: NoteIcon, album: DiscIcon, artist: PersonIcon, playlist: ListIcon };

/** The card's artwork, or while there is none (or it cannot be had) a tinted tile with initials and the kind's glyph. */
function Artwork({ src, kind, title, tone }: { src?: string; kind: string; title: string; tone: string }) {
  const [failed, setFailed] = useState(false);
  useEffect(() => setFailed(false), [src]);
  const Glyph = KIND_GLYPH[kind] ?? NoteIcon;
  const initials = initialsOf(title);
  const showImage = src && !failed;
  return (
    <div className={`art art-${kind} ${showImage ? '' : `art-tile tone-${toneOf(tone)}`}`}>
      {showImage ? (
        <img src={src} alt="" draggable={false} loading="lazy" decoding="async" onError={() => setFailed(true)} />
      ) : initials ? (
        <>
          <span className="art-initials">{initials}</span>
          <span className="art-kind">
            <Glyph size={11} />
          </span>
        </>
      ) : (
        <span className="art-glyph">
          <Glyph size={22} />
        </span>
      )}
    </div>
  );
}

function nodeOf(props: AnyProps): BoardNode {
  return { id: props.id, type: props.type, position: { x: props.positionAbsoluteX, y: props.positionAbsoluteY }, data: props.data };
}

export const MusicNode = memo(function MusicNode(props: AnyProps) {
  const { id, data, selected } = props;
  const page = usePage();
  const kind = typeof data.kind === 'string' && KIND_LABEL[data.kind] ? data.kind : 'song';
  const title = String(data.title ?? '');
  const subtitle = String(data.subtitle ?? '');
  const musicKitId = String(data.musicKitId ?? '');
  const flags = useCardFlags(id, musicKitId, kind, title, subtitle);
  const year = Number.isInteger(data.releaseYear) ? String(data.releaseYear) : '';
  const duration = formatDuration(data.durationSeconds);
  const meta = [KIND_LABEL[kind], year, kind === 'song' ? duration : ''].filter(Boolean).join(' · ');
  const previewing = (flags & MARK_PREVIEW_PLAYING) !== 0;
  const waiting = (flags & MARK_PREVIEW_WAIT) !== 0;
  const cls = [
    'card',
    'music',
    `kind-${kind}`,
    selected ? 'selected' : '',
    flags & MARK_BUSY ? 'busy' : '',
    flags & MARK_PLAYING ? 'playing' : '',
    flags & MARK_HEARD ? 'heard' : '',
    flags & MARK_LAST_HEARD ? 'last-heard' : '',
    flags & MARK_FOCUS ? 'focus' : '',
    data.isPlaceholder === true ? 'placeholder' : '',
  ]
    .filter(Boolean)
    .join(' ');
  const card = () => cardOf(nodeOf(props));
  return (
    <div className={cls} onDoubleClick={() => page.messenger.playItem(card())} title={data.notes ? String(data.notes) : undefined}>
      <Handle type="target" position={Position.Left} className="handle" />
      <div className="art-wrap">
        <Artwork src={artworkSrc(data.artworkUrl, musicKitId)} kind={kind} title={title} tone={musicKitId || title} />
        <button
          className="art-play nodrag"
          title="Play"
          onClick={(e) => {
            e.stopPropagation();
            page.messenger.playItem(card());
          }}
        >
          <PlayIcon size={18} />
        </button>
      </div>
      <div className="card-text">
        <div className="card-title">{title || 'Untitled'}</div>
        {subtitle && <div className="card-sub">{subtitle}</div>}
        <div className="card-meta">
          {meta}
          {data.notes ? <span className="has-notes" title="Has notes">✎</span> : null}
        </div>
      </div>
      <div className="card-badges">
        {flags & MARK_PLAYING ? <PlayingBars /> : null}
        {flags & MARK_FAVORITE ? (
          <span className="fav" title="Favourite">
            <HeartIcon size={12} />
          </span>
        ) : null}
        {kind !== 'playlist' && (
          <button
            className={`preview nodrag ${previewing ? 'on' : ''} ${waiting ? 'wait' : ''}`}
            title={previewing ? 'Stop preview' : 'Preview'}
            onClick={(e) => {
              e.stopPropagation();
              if (previewing || waiting) page.stopPreview(id);
              else page.startPreview(card());
            }}
          >
            <HeadphonesIcon size={12} />
          </button>
        )}
      </div>
      <Handle type="source" position={Position.Right} className="handle" />
    </div>
  );
});

function InlineText({ value, onDone, multiline, className }: { value: string; onDone: (v: string | null) => void; multiline?: boolean; className?: string }) {
  const ref = useRef<HTMLTextAreaElement & HTMLInputElement>(null);
  useEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const props = {
    ref,
    defaultValue: value,
    className: `inline-edit nodrag nowheel ${className ?? ''}`,
    onBlur: (e: React.FocusEvent<HTMLTextAreaElement & HTMLInputElement>) => onDone(e.currentTarget.value),
    onKeyDown: (e: React.KeyboardEvent<HTMLTextAreaElement & HTMLInputElement>) => {
      e.stopPropagation();
      if (e.key === 'Escape') onDone(null);
      else if (e.key === 'Enter' && (!multiline || e.metaKey || e.ctrlKey)) e.currentTarget.blur();
    },
  };
  return multiline ? <textarea {...props} /> : <input {...props} />;
}

export const NoteNode = memo(function NoteNode({ id, data, selected }: AnyProps) {
  const page = usePage();
  const editing = useUi((s) => s.editingId === id);
  const flags = useCardFlags(id, '', 'note', '', '');
  const text = String(data.text ?? '');
  const done = (v: string | null) => {
    page.ui.set({ editingId: null });
    if (v !== null && v !== text) page.updateData(id, { text: v });
  };
  return (
    <div
      className={`card note ${selected ? 'selected' : ''} ${flags & MARK_BUSY ? 'busy' : ''} ${flags & MARK_FOCUS ? 'focus' : ''}`}
      onDoubleClick={() => page.ui.set({ editingId: id })}
    >
      <NodeResizer isVisible={selected && !editing} minWidth={160} minHeight={80} lineClassName="resize-line" handleClassName="resize-handle"
        onResizeStart={() => page.model.begin()} onResizeEnd={() => page.model.end()} />
      <Handle type="target" position={Position.Left} className="handle" />
      {editing ? (
        <InlineText value={text} onDone={done} multiline className="note-edit" />
      ) : (
        <div className="note-text">{text || <span className="hint">Double-click to write</span>}</div>
      )}
      <Handle type="source" position={Position.Right} className="handle" />
    </div>
  );
});

export const FrameNode = memo(function FrameNode({ id, data, selected }: AnyProps) {
  const page = usePage();
  const editing = useUi((s) => s.editingId === id);
  const title = String(data.title ?? '');
  const subtitle = typeof data.subtitle === 'string' ? data.subtitle : '';
  const done = (v: string | null) => {
    page.ui.set({ editingId: null });
    if (v !== null && v.trim() !== title) page.updateData(id, { title: v.trim() || 'Section' });
  };
  return (
    <div className={`frame ${selected ? 'selected' : ''}`}>
      <NodeResizer isVisible={selected} minWidth={FRAME_MIN.width} minHeight={FRAME_MIN.height} lineClassName="resize-line" handleClassName="resize-handle"
        onResizeStart={() => page.model.begin()} onResizeEnd={() => page.model.end()} />
      <div className="frame-head" onDoubleClick={() => page.ui.set({ editingId: id })}>
        {editing ? <InlineText value={title} onDone={done} className="frame-edit" /> : <span className="frame-title">{title || 'Section'}</span>}
        {subtitle && !editing && <span className="frame-sub">{subtitle}</span>}
      </div>
    </div>
  );
});

export const nodeTypes = { music: MusicNode, note: NoteNode, frame: FrameNode };
