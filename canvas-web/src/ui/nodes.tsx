import { memo, useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from 'react';
import {
  Handle,
  NodeProps,
  NodeResizer,
  Position,
  ReactFlowState,
  useStoreApi,
} from '@xyflow/react';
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
import { cardName } from '../core/names';
import { cardOf } from '../core/records';
import { BoardNode, FRAME_MIN, MUSIC_MIN } from '../core/types';
import { useWrapperName } from './a11y';
import { artworkSrc, formatDuration, initialsOf, toneOf, useCardArtwork } from './art';
import { useCardFlags, usePage, useUi } from './context';
import { HeadphonesIcon, HeartIcon, PlayIcon, PlayingBars } from './icons';

type AnyProps = NodeProps & { data: Record<string, unknown> };

const KIND_LABEL: Record<string, string> = {
  song: 'Song',
  album: 'Album',
  playlist: 'Playlist',
  artist: 'Artist',
};

/**
 * The card's artwork, or while there is none (or it cannot be had) a tinted tile with the
 * title's initials; the kind's glyph is drawn by the stylesheet.
 */
function Artwork({
  src,
  kind,
  title,
  tone,
}: {
  src?: string;
  kind: string;
  title: string;
  tone: string;
}) {
  const artwork = useCardArtwork(src);
  if (artwork.shows === 'image')
    return (
      <div className={`art art-${kind}`}>
        <img src={src} alt="" draggable={false} decoding="async" onError={artwork.onError} />
      </div>
    );
  // While the image loads, the box it goes in.
  if (artwork.shows === 'loading') return <div className={`art art-${kind}`} />;
  const initials = initialsOf(title);
  return (
    <div
      className={`art art-${kind} art-tile tone-${toneOf(tone)} ${initials ? 'with-initials' : ''}`}
    >
      {initials && <span className="initials">{initials}</span>}
    </div>
  );
}

/**
 * Whether a connection is being drawn from a card's handle: every card then offers its handles
 * to end it on. Set as the pointer goes down on a handle; ended once the view has taken the
 * release (its listener is on the document, this one on the window, so after it): ending on a
 * handle needs the handle still there.
 */
const connecting = (() => {
  let on = false;
  const listeners = new Set<() => void>();
  const set = (value: boolean) => {
    if (value === on) return;
    on = value;
    for (const l of listeners) l();
  };
  const end = () => {
    window.removeEventListener('mouseup', end);
    window.removeEventListener('touchend', end);
    set(false);
  };
  return {
    subscribe: (fn: () => void) => {
      listeners.add(fn);
      return () => listeners.delete(fn);
    },
    get: () => on,
    start: () => {
      window.addEventListener('mouseup', end);
      window.addEventListener('touchend', end);
      set(true);
    },
  };
})();

type UpdateInternals = ReactFlowState['updateNodeInternals'];

/** Cards whose handles were just drawn, to be measured together before the next frame. */
const unmeasured = new Map<string, HTMLDivElement>();
let measureFrame = 0;
function measureHandles(update: UpdateInternals, id: string, wrapper: HTMLDivElement) {
  unmeasured.set(id, wrapper);
  if (measureFrame) return;
  measureFrame = requestAnimationFrame(() => {
    measureFrame = 0;
    const updates = new Map(
      [...unmeasured].map(([id, nodeElement]) => [id, { id, nodeElement, force: true }]),
    );
    unmeasured.clear();
    update(updates, { triggerFitView: false });
  });
}

/**
 * Whether a card draws its two connection handles: while the pointer is on it or a connection is
 * drawn. A card at rest draws none, which is two elements fewer per card to style as cards come
 * into view, and two fewer subscriptions to the view's store, which answer on every frame of a
 * pan. The view reads where a card's handles are from the card as it is first drawn (the card's
 * hints serve again whenever the card changes): without them, the card itself stands for them
 * (the class names below), so the card's connections are drawn; once they are drawn, they are
 * measured again, so a connection starts from the handle it is drawn from, and snaps to those it
 * comes near.
 */
function useHandles(id: string, hovered: boolean, card: React.RefObject<HTMLDivElement>): boolean {
  const store = useStoreApi();
  const shown = useSyncExternalStore(connecting.subscribe, connecting.get) || hovered;
  useLayoutEffect(() => {
    const wrapper = shown && card.current?.closest<HTMLDivElement>(NODE_WRAPPER);
    if (wrapper) measureHandles(store.getState().updateNodeInternals, id, wrapper);
  }, [shown, store, id, card]);
  return shown;
}

/** Where the view finds a card's handles while it draws none. */
const HANDLE_STAND_IN = 'source target';

function ConnectHandle({ type }: { type: 'source' | 'target' }) {
  return (
    <Handle
      type={type}
      position={type === 'source' ? Position.Right : Position.Left}
      className="handle"
      onMouseDown={connecting.start}
      onTouchStart={connecting.start}
    />
  );
}

const NOTE_MIN = { width: 160, height: 80 };
const NODE_WRAPPER = '.react-flow__node';

/**
 * The four resize grips of a selected card, note or section; one resize is one undo step. Drawn
 * only while they show: each card coming into view is then one component less to draw.
 */
function Grips({ min }: { min: { width: number; height: number } }) {
  const page = usePage();
  return (
    <NodeResizer
      minWidth={min.width}
      minHeight={min.height}
      lineClassName="resize-line"
      handleClassName="resize-handle"
      onResizeStart={() => page.model.begin()}
      onResizeEnd={() => page.model.end()}
    />
  );
}

/**
 * Whether a card's props are the same but for where it lies: nothing a card, note or section
 * draws depends on its place (the view places the wrapper), so a move, each frame of a drag,
 * does not draw it again.
 */
function samePlaceAside(a: AnyProps, b: AnyProps): boolean {
  const keys = Object.keys(a) as (keyof AnyProps)[];
  if (keys.length !== Object.keys(b).length) return false;
  for (const k of keys)
    if (a[k] !== b[k] && k !== 'positionAbsoluteX' && k !== 'positionAbsoluteY') return false;
  return true;
}

function nodeOf(props: AnyProps): BoardNode {
  return {
    id: props.id,
    type: props.type,
    position: { x: props.positionAbsoluteX, y: props.positionAbsoluteY },
    data: props.data,
  };
}

export const MusicNode = memo(function MusicNode(props: AnyProps) {
  const { id, data, selected } = props;
  const page = usePage();
  // The play disc and the preview button are drawn only under the pointer: a card at rest is
  // a handful of elements, so a board of thousands stays light to draw and to move.
  const [hovered, setHovered] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const handles = useHandles(id, hovered, ref);
  const kind = typeof data.kind === 'string' && KIND_LABEL[data.kind] ? data.kind : 'song';
  const title = String(data.title ?? '');
  const subtitle = String(data.subtitle ?? '');
  const musicKitId = String(data.musicKitId ?? '');
  const flags = useCardFlags(id, musicKitId, kind, title, subtitle);
  const year = Number.isInteger(data.releaseYear) ? String(data.releaseYear) : '';
  const duration = formatDuration(data.durationSeconds);
  const meta = [KIND_LABEL[kind], year, kind === 'song' ? duration : '']
    .filter(Boolean)
    .join(' · ');
  const previewing = (flags & MARK_PREVIEW_PLAYING) !== 0;
  const waiting = (flags & MARK_PREVIEW_WAIT) !== 0;
  const playing = (flags & MARK_PLAYING) !== 0;
  const favorite = (flags & MARK_FAVORITE) !== 0;
  const showPreview = kind !== 'playlist' && (hovered || previewing || waiting);
  const cls = [
    'card',
    'music',
    `kind-${kind}`,
    selected ? 'selected' : '',
    flags & MARK_BUSY ? 'busy' : '',
    playing ? 'playing' : '',
    flags & MARK_HEARD ? 'heard' : '',
    flags & MARK_LAST_HEARD ? 'last-heard' : '',
    flags & MARK_FOCUS ? 'focus' : '',
    data.isPlaceholder === true ? 'placeholder' : '',
    handles ? '' : HANDLE_STAND_IN,
  ]
    .filter(Boolean)
    .join(' ');
  const card = () => cardOf(nodeOf(props));
  useWrapperName(ref, NODE_WRAPPER, cardName({ type: 'music', data }));
  return (
    <div
      ref={ref}
      className={cls}
      onDoubleClick={() => page.messenger.playItem(card())}
      onPointerEnter={() => setHovered(true)}
      onPointerLeave={() => setHovered(false)}
      title={data.notes ? String(data.notes) : undefined}
    >
      {selected && <Grips min={MUSIC_MIN} />}
      {handles && <ConnectHandle type="target" />}
      <Artwork
        src={artworkSrc(data.artworkUrl, musicKitId)}
        kind={kind}
        title={title}
        tone={musicKitId || title}
      />
      {hovered && (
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
      )}
      <div className="card-title">{title || 'Untitled'}</div>
      {subtitle && <div className="card-sub">{subtitle}</div>}
      <div className={`card-meta ${data.notes ? 'has-notes' : ''}`}>{meta}</div>
      {(playing || favorite || showPreview) && (
        <div className="card-badges">
          {playing ? <PlayingBars /> : null}
          {favorite ? (
            <span className="fav" title="Favourite">
              <HeartIcon size={12} />
            </span>
          ) : null}
          {showPreview && (
            <button
              className={`preview nodrag ${previewing ? 'on' : ''} ${waiting ? 'wait' : ''}`}
              title={previewing ? 'Stop preview' : 'Preview'}
              onClick={(e) => {
                e.stopPropagation();
                if (previewing || waiting) page.preview.stop(id);
                else page.preview.start(card());
              }}
            >
              <HeadphonesIcon size={12} />
            </button>
          )}
        </div>
      )}
      {handles && <ConnectHandle type="source" />}
    </div>
  );
}, samePlaceAside);

/** An editor whose text reaches the board as it is typed; Escape and Enter end editing and keep it. */
function InlineText({
  value,
  onType,
  onDone,
  multiline,
  className,
}: {
  value: string;
  onType: (v: string) => void;
  onDone: (v: string) => void;
  multiline?: boolean;
  className?: string;
}) {
  const ref = useRef<HTMLTextAreaElement & HTMLInputElement>(null);
  const ended = useRef(false);
  useEffect(() => {
    // A card just added is drawn hidden until the view has measured it, and a hidden field
    // cannot take the keyboard: try again on the next frames until it can.
    let frame = 0;
    let tries = 0;
    const take = () => {
      const el = ref.current;
      if (!el) return;
      el.focus();
      if (document.activeElement === el) el.select();
      else if (tries++ < 30) frame = requestAnimationFrame(take);
    };
    take();
    return () => cancelAnimationFrame(frame);
  }, []);
  const end = (el: HTMLTextAreaElement | HTMLInputElement) => {
    if (ended.current) return;
    ended.current = true;
    onDone(el.value);
  };
  const props = {
    ref,
    defaultValue: value,
    className: `inline-edit nodrag nowheel ${className ?? ''}`,
    onChange: (e: React.ChangeEvent<HTMLTextAreaElement & HTMLInputElement>) =>
      onType(e.currentTarget.value),
    onBlur: (e: React.FocusEvent<HTMLTextAreaElement & HTMLInputElement>) => end(e.currentTarget),
    onKeyDown: (e: React.KeyboardEvent<HTMLTextAreaElement & HTMLInputElement>) => {
      e.stopPropagation();
      if (e.key === 'Escape' || (e.key === 'Enter' && (!multiline || e.metaKey || e.ctrlKey))) {
        e.preventDefault();
        end(e.currentTarget);
      }
    },
  };
  return multiline ? <textarea {...props} /> : <input {...props} />;
}

/** A note's text; when it is longer than the note it scrolls (the wheel then scrolls it) and fades out at the bottom. */
function NoteText({ text }: { text: string }) {
  const ref = useRef<HTMLDivElement>(null);
  const [overflowing, setOverflowing] = useState(false);
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => setOverflowing(el.scrollHeight > el.clientHeight + 1);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [text]);
  return (
    <div ref={ref} className={`note-text ${overflowing ? 'overflowing nowheel' : ''}`}>
      {text || <span className="hint">Double-click to write</span>}
    </div>
  );
}

export const NoteNode = memo(function NoteNode({ id, data, selected }: AnyProps) {
  const page = usePage();
  const editing = useUi((s) => s.editingId === id);
  const flags = useCardFlags(id, '', 'note', '', '');
  const text = String(data.text ?? '');
  const ref = useRef<HTMLDivElement>(null);
  const [hovered, setHovered] = useState(false);
  const handles = useHandles(id, hovered, ref);
  useWrapperName(ref, NODE_WRAPPER, cardName({ type: 'note', data }));
  const type = (v: string) => page.typeText(id, { text: v });
  const done = (v: string) => {
    if (v !== text) page.typeText(id, { text: v });
    page.endTyping();
    page.ui.set({ editingId: null });
  };
  return (
    <div
      ref={ref}
      className={`card note ${selected ? 'selected' : ''} ${flags & MARK_BUSY ? 'busy' : ''} ${flags & MARK_FOCUS ? 'focus' : ''} ${handles ? '' : HANDLE_STAND_IN}`}
      onDoubleClick={() => page.ui.set({ editingId: id })}
      onPointerEnter={() => setHovered(true)}
      onPointerLeave={() => setHovered(false)}
    >
      {selected && !editing && <Grips min={NOTE_MIN} />}
      {handles && <ConnectHandle type="target" />}
      {editing ? (
        <InlineText value={text} onType={type} onDone={done} multiline className="note-edit" />
      ) : (
        <NoteText text={text} />
      )}
      {handles && <ConnectHandle type="source" />}
    </div>
  );
}, samePlaceAside);

/**
 * A section's dashed outline as stroked shapes: the engine draws a dashed rounded border side by
 * side under clips, which in software costs more than everything else on screen. It matches the
 * border it replaces: the engine draws a 1.5 px border 1 px wide, dashes 3 on, 3 off. One shape
 * per side, each with the corner after it, so that a tile of the board only draws the sides that
 * cross it (one shape around the whole section is drawn again on every tile inside it).
 */
function FrameOutline({ width, height }: { width: number; height: number }) {
  const r = 15.5;
  const [x0, y0, x1, y1] = [0.5, 0.5, width - 0.5, height - 0.5];
  const arc = (x: number, y: number) => `A${r} ${r} 0 0 1 ${x} ${y}`;
  const corner = (Math.PI * r) / 2;
  const across = x1 - x0 - 2 * r + corner;
  const down = y1 - y0 - 2 * r + corner;
  // Each side's dashes go on from the side before it, as they would around one shape.
  const sides: [string, number][] = [
    [`M${x0 + r} ${y0}H${x1 - r}${arc(x1, y0 + r)}`, 0],
    [`M${x1} ${y0 + r}V${y1 - r}${arc(x1 - r, y1)}`, across],
    [`M${x1 - r} ${y1}H${x0 + r}${arc(x0, y1 - r)}`, across + down],
    [`M${x0} ${y1 - r}V${y0 + r}${arc(x0 + r, y0)}`, 2 * across + down],
  ];
  return (
    <svg className="frame-outline" width={width} height={height} aria-hidden="true">
      {sides.map(([d, offset], i) => (
        <path key={i} d={d} strokeDashoffset={offset % 6} />
      ))}
    </svg>
  );
}

export const FrameNode = memo(function FrameNode({ id, data, selected, width, height }: AnyProps) {
  const page = usePage();
  const editing = useUi((s) => s.editingId === id);
  const title = String(data.title ?? '');
  const subtitle = typeof data.subtitle === 'string' ? data.subtitle : '';
  const ref = useRef<HTMLDivElement>(null);
  useWrapperName(ref, NODE_WRAPPER, cardName({ type: 'frame', data }));
  // Sections lie under the cards; one whose title is being typed is lifted above them while
  // it is, so the field shows over the cards it lies on (styles/canvas.css).
  useLayoutEffect(() => {
    const wrapper = ref.current?.closest(NODE_WRAPPER);
    if (!wrapper || !editing) return;
    wrapper.classList.add('title-editing');
    return () => wrapper.classList.remove('title-editing');
  }, [editing]);
  const type = (v: string) => page.typeText(id, { title: v });
  const done = (v: string) => {
    const final = v.trim() || 'Section';
    if (final !== title) page.typeText(id, { title: final });
    page.endTyping();
    page.ui.set({ editingId: null });
  };
  return (
    <div ref={ref} className={`frame ${selected ? 'selected' : ''}`}>
      {!selected && width && height ? <FrameOutline width={width} height={height} /> : null}
      {selected && <Grips min={FRAME_MIN} />}
      <div className="frame-head" onDoubleClick={() => page.ui.set({ editingId: id })}>
        {editing ? (
          <InlineText value={title} onType={type} onDone={done} className="frame-edit" />
        ) : (
          <span className="frame-title">{title || 'Section'}</span>
        )}
        {subtitle && !editing && <span className="frame-sub">{subtitle}</span>}
      </div>
    </div>
  );
}, samePlaceAside);

export const nodeTypes = { music: MusicNode, note: NoteNode, frame: FrameNode };
