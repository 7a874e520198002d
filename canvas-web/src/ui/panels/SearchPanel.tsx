import { useEffect, useMemo, useRef, useState } from 'react';
import { searchHitTitle } from '../../core/records';
import { BoardNode, JsonObject, str } from '../../core/types';
import { artworkSrc } from '../art';
import { usePage, useUi } from '../context';
import { CloseIcon, HeartIcon, SearchIcon } from '../icons';
import { Thumb } from '../Thumb';

const SCOPES = ['All', 'Songs', 'Albums', 'Artists', 'Playlists', 'Library', 'Favorites'];

function fold(s: string): string {
  return s
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();
}

/** One search box: find cards on this board, or add music from the catalog and library. */
export function SearchPanel() {
  const page = usePage();
  const search = useUi((s) => s.search);
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  const mode = search?.mode;
  useEffect(() => {
    setQuery('');
    setActive(0);
    if (mode) requestAnimationFrame(() => input.current?.focus());
  }, [mode, search?.forShapeId]);

  const boardHits = useMemo<BoardNode[]>(() => {
    if (mode !== 'board' || !query.trim()) return [];
    const q = fold(query.trim());
    return page.nodes
      .filter((n) =>
        fold(`${str(n.data.title)} ${str(n.data.subtitle)} ${str(n.data.text)}`).includes(q),
      )
      .slice(0, 30);
  }, [mode, query, page]);

  if (!search) return null;
  const items: JsonObject[] = mode === 'board' ? [] : search.results;
  const idle = mode === 'catalog' && !query.trim();
  const count = mode === 'board' ? boardHits.length : items.length;

  const choose = (i: number) => {
    if (mode === 'board') {
      const n = boardHits[i];
      if (n) page.focusShape(n.id);
    } else if (items[i]) {
      page.search.addResult(items[i]);
    }
  };
  const type = (q: string) => {
    setQuery(q);
    setActive(0);
    if (mode === 'board') return;
    clearTimeout(timer.current);
    timer.current = setTimeout(() => page.search.query(q, search.scope), 220);
  };
  const title =
    mode === 'board'
      ? 'Find on this board'
      : mode === 'suggest'
        ? `Related to “${search.forTitle ?? ''}”`
        : 'Add music';

  return (
    <div className="search" role="dialog" aria-label={title}>
      <div className="search-box">
        <SearchIcon />
        <input
          ref={input}
          value={query}
          placeholder={
            mode === 'board' ? 'Title, artist or note…' : 'Search Apple Music and your library…'
          }
          onChange={(e) => type(e.target.value)}
          onKeyDown={(e) => {
            e.stopPropagation();
            if (e.key === 'Escape') page.search.close();
            else if (e.key === 'ArrowDown') setActive((a) => Math.min(a + 1, count - 1));
            else if (e.key === 'ArrowUp') setActive((a) => Math.max(a - 1, 0));
            else if (e.key === 'Enter') choose(active);
            else return;
            e.preventDefault();
          }}
        />
        <button className="icon" title="Close" onClick={() => page.search.close()}>
          <CloseIcon />
        </button>
      </div>
      <div className="search-title">{title}</div>
      {mode !== 'board' && (
        <div className="scopes">
          {SCOPES.map((s) => (
            <button
              key={s}
              className={s === search.scope ? 'on' : ''}
              onClick={() => page.search.query(query, s)}
            >
              {s}
            </button>
          ))}
        </div>
      )}
      {search.catalogFailed && (
        <div className="muted pad">Apple Music did not answer; showing your library.</div>
      )}
      <ul className="results">
        {mode === 'board'
          ? boardHits.map((n, i) => (
              <li
                key={n.id}
                className={i === active ? 'active' : ''}
                onMouseEnter={() => setActive(i)}
                onClick={() => choose(i)}
              >
                <span className="grow">
                  <strong>{searchHitTitle(n)}</strong>
                  <span className="muted"> {str(n.data.subtitle)}</span>
                </span>
                <span className="chip muted">{n.type === 'music' ? str(n.data.kind) : n.type}</span>
              </li>
            ))
          : items.map((it, i) => {
              const src = artworkSrc(it.artworkUrl, it.musicKitId);
              return (
                <li
                  key={`${str(it.musicKitId)}-${i}`}
                  className={i === active ? 'active' : ''}
                  onMouseEnter={() => setActive(i)}
                  onClick={() => choose(i)}
                >
                  <Thumb src={src} round={it.kind === 'artist'} />
                  <span className="grow">
                    <strong>{str(it.title)}</strong>
                    <span className="muted"> {str(it.subtitle)}</span>
                  </span>
                  {it.isFavorite === true && (
                    <span className="fav">
                      <HeartIcon size={11} />
                    </span>
                  )}
                  {it.inLibrary === true && <span className="chip muted">Library</span>}
                  <span className="chip muted">{str(it.kind)}</span>
                </li>
              );
            })}
      </ul>
      {/* Nothing typed yet: invite a query rather than wait on suggestions that may never come. */}
      {idle && count === 0 && (
        <div className="muted pad">Type to find songs, albums, artists and playlists.</div>
      )}
      {search.loading && !idle && <div className="muted pad">Searching…</div>}
      {!search.loading && !idle && count === 0 && (mode !== 'board' || query) && (
        <div className="muted pad">No results.</div>
      )}
    </div>
  );
}
