import { formatDuration } from '../art';
import { usePage, useUi } from '../context';
import { CloseIcon, PlayIcon, PlusIcon } from '../icons';
import { str } from '../../core/types';

/** The tracks of an album, playlist or artist card. */
export function TracksPanel() {
  const page = usePage();
  const t = useUi((s) => s.tracks);
  const beside = useUi((s) => s.listeningOpen);
  if (!t) return null;
  return (
    <aside
      className={`panel tracks ${beside ? 'beside' : ''}`}
      data-side="left"
      aria-label="Tracks"
    >
      <header>
        <div>
          <div className="panel-kicker">Tracks</div>
          <h2>{t.title}</h2>
        </div>
        <button className="icon" title="Close" onClick={() => page.ui.set({ tracks: null })}>
          <CloseIcon />
        </button>
      </header>
      {t.loading && <p className="muted">Loading…</p>}
      {!t.loading && t.tracks.length === 0 && <p className="muted">No tracks found.</p>}
      <ol className="rows tracklist">
        {t.tracks.map((tr, i) => {
          const card = {
            shapeId: t.shapeId,
            musicKitId: str(tr.musicKitId),
            kind: 'song',
            title: str(tr.title),
            subtitle: str(tr.subtitle),
          };
          return (
            <li key={i}>
              <span className="num muted">{i + 1}</span>
              <span className="grow">
                {card.title}
                <span className="muted"> {card.subtitle}</span>
              </span>
              <span className="muted">{formatDuration(tr.durationSeconds)}</span>
              <button className="icon" title="Play" onClick={() => page.messenger.playItem(card)}>
                <PlayIcon size={12} />
              </button>
              <button
                className="icon"
                title="Add to board"
                onClick={() => page.addMusicItem({ ...tr, kind: 'song' })}
              >
                <PlusIcon size={12} />
              </button>
            </li>
          );
        })}
      </ol>
      {t.tracks.length > 1 && (
        <button
          className="wide"
          onClick={() =>
            page.messenger.playSequence(
              t.tracks.map((tr) => ({
                shapeId: t.shapeId,
                musicKitId: str(tr.musicKitId),
                kind: 'song',
                title: str(tr.title),
                subtitle: str(tr.subtitle),
              })),
              t.title,
            )
          }
        >
          <PlayIcon size={12} /> Play all
        </button>
      )}
    </aside>
  );
}
