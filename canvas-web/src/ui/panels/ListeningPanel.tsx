import { useState } from 'react';
import { WebCanvasCard } from '../../core/messages';
import { JsonObject, str } from '../../core/types';
import { artworkSrc } from '../art';
import { usePage, useUi } from '../context';
import { CloseIcon, PlayIcon } from '../icons';
import { Thumb } from '../Thumb';

function laterCard(e: JsonObject): WebCanvasCard {
  const c: WebCanvasCard = {
    shapeId: str(e.shapeId),
    musicKitId: str(e.musicKitId),
    kind: str(e.kind, 'song'),
    title: str(e.title),
    subtitle: str(e.subtitle),
  };
  if (typeof e.artworkUrl === 'string') c.artworkUrl = e.artworkUrl;
  return c;
}

/** What was heard on this board, what is still queued, the listen-later list and saved views. */
export function ListeningPanel() {
  const page = usePage();
  const open = useUi((s) => s.listeningOpen);
  const l = useUi((s) => s.listening);
  const [name, setName] = useState('');
  if (!open) return null;
  const total = page.musicCards().length;
  const heardHere = l.heard.filter((id) => page.model.nodeById(id)).length;
  const remaining = l.remaining.map(laterCard);
  return (
    <aside className="panel listening" data-side="left" aria-label="Listening">
      <header>
        <div>
          <div className="panel-kicker">Listening</div>
          <h2>{total ? `${heardHere} of ${total} heard` : 'Nothing heard yet'}</h2>
        </div>
        <button
          className="icon"
          title="Close"
          onClick={() => page.ui.set({ listeningOpen: false })}
        >
          <CloseIcon />
        </button>
      </header>
      {total > 0 && (
        <div className="progress">
          <i style={{ width: `${Math.round((100 * heardHere) / total)}%` }} />
        </div>
      )}
      {remaining.length > 0 && (
        <>
          <h3>Up next from this board</h3>
          <ul className="rows">
            {remaining.slice(0, 12).map((c, i) => (
              <li key={i}>
                <button className="link" onClick={() => page.focusShape(c.shapeId)}>
                  {c.title}
                </button>
                <span className="muted">{c.subtitle}</span>
              </li>
            ))}
          </ul>
          <button
            className="wide"
            onClick={() => page.messenger.playSequence(remaining, 'Board listening', true)}
          >
            <PlayIcon size={12} /> Resume
          </button>
        </>
      )}
      <h3>Listen later</h3>
      {l.later.length === 0 && (
        <p className="muted">Choose “Listen Later” on a card to keep it here.</p>
      )}
      <ul className="rows">
        {l.later.map((e, i) => {
          const c = laterCard(e);
          const here = str(e.board) === page.model.boardId && page.model.nodeById(c.shapeId);
          const src = artworkSrc(c.artworkUrl, c.musicKitId);
          return (
            <li key={i}>
              <Thumb src={src} round={c.kind === 'artist'} />
              <div className="grow">
                <button className="link" onClick={() => here && page.focusShape(c.shapeId)}>
                  {c.title}
                </button>
                <div className="muted">{c.subtitle}</div>
              </div>
              <button className="icon" title="Play" onClick={() => page.messenger.playItem(c)}>
                <PlayIcon size={12} />
              </button>
              <button
                className="icon"
                title="Remove"
                onClick={() =>
                  page.listening.save(
                    l.views,
                    l.later.filter((_, j) => j !== i),
                  )
                }
              >
                <CloseIcon size={12} />
              </button>
            </li>
          );
        })}
      </ul>
      <h3>Saved views</h3>
      <ul className="rows">
        {l.views.map((v, i) => (
          <li key={i}>
            <button
              className="link grow"
              onClick={() => {
                const x = Number(v.x),
                  y = Number(v.y),
                  zoom = Number(v.zoom);
                if ([x, y, zoom].every(Number.isFinite) && zoom > 0) {
                  page.viewMoved();
                  page.port.setViewport({ x, y, zoom }, true);
                }
              }}
            >
              {str(v.name, 'View')}
            </button>
            <button
              className="icon"
              title="Remove"
              onClick={() =>
                page.listening.save(
                  l.views.filter((_, j) => j !== i),
                  l.later,
                )
              }
            >
              <CloseIcon size={12} />
            </button>
          </li>
        ))}
      </ul>
      <form
        className="row"
        onSubmit={(e) => {
          e.preventDefault();
          page.listening.saveView(name.trim() || `View ${l.views.length + 1}`);
          setName('');
        }}
      >
        <input
          value={name}
          placeholder="Name this view"
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => e.stopPropagation()}
        />
        <button type="submit">Save view</button>
      </form>
    </aside>
  );
}
