import { useState } from 'react';
import { plural, resultCounts } from '../../core/counts';
import { essayWithSources, researchActionTitle, ResultSummary } from '../../core/results';
import { runTime } from '../../core/runTime';
import { JsonObject, isObject, str } from '../../core/types';
import { usePage, useUi } from '../context';
import { BackIcon, CloseIcon } from '../icons';
import { SourceLink, hostOf } from './Links';

function Sources({ list }: { list: JsonObject[] }) {
  const [open, setOpen] = useState(false);
  if (list.length === 0) return null;
  return (
    <div className="sources">
      <button className="link" onClick={() => setOpen(!open)}>
        {open ? 'Hide' : 'Show'} {plural(list.length, 'source', 'sources')}
      </button>
      {open && (
        <ul>
          {list.map((s, i) => {
            const url = str(s.sourceUrl);
            return (
              <li key={i}>
                <SourceLink url={url}>
                  {str(s.sourceTitle) || str(s.publisher) || hostOf(url) || url}
                </SourceLink>
                {Array.isArray(s.boards) && s.boards.length > 0 && (
                  <span className="muted"> · also on {s.boards.join(', ')}</span>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

function Essay({ s }: { s: ResultSummary }) {
  const page = usePage();
  const refs = s.references ?? [];
  // The clipboard shows nothing of itself: the button says the essay was taken.
  const [copied, setCopied] = useState<string | null>(null);
  const essay = s.essay ?? '';
  // What leaves the panel keeps the sources its marks cite.
  const taken = essayWithSources(essay, refs);
  return (
    <div className="essay">
      {(s.essay ?? '').split(/\n{2,}/).map((p, i) => (
        <p key={i}>{p}</p>
      ))}
      {refs.length > 0 && (
        <ol className="refs">
          {refs.map((r, i) => (
            <li key={i}>
              <SourceLink url={str(r.sourceUrl)}>
                {str(r.sourceTitle) || str(r.publisher) || hostOf(str(r.sourceUrl))}
              </SourceLink>
            </li>
          ))}
        </ol>
      )}
      <div className="row">
        <button
          onClick={() => {
            page.messenger.copyLinerNotes(taken);
            setCopied(essay);
          }}
        >
          {copied === essay ? 'Copied' : 'Copy'}
        </button>
        <button
          onClick={() => {
            const c = page.port.viewCenter();
            page.addNote(c);
            const id = page.ui.get().editingId;
            if (id) {
              page.updateData(id, { text: taken }, { history: false });
              page.ui.set({ editingId: null });
            }
          }}
        >
          Add as note
        </button>
      </div>
    </div>
  );
}

function Library({ s }: { s: ResultSummary }) {
  const page = usePage();
  const rows = s.history ?? [];
  return (
    <div className="library">
      {rows.length === 0 && <p className="muted">No research on this board yet.</p>}
      <ul className="rows">
        {rows.map((row, i) => {
          const action = str(row.action) || str(row.mode);
          return (
            <li key={i}>
              <div className="grow">
                <strong>{action === 'archive' ? 'Archive' : researchActionTitle(action)}</strong>
                <span className="muted">
                  {' '}
                  {runTime(row)}
                  {str(row.otherBoard) ? ` · ${str(row.otherBoard)}` : ''}
                </span>
              </div>
              <button onClick={() => page.reopenResearchRun(row)}>Open</button>
            </li>
          );
        })}
      </ul>
      {(s.shared ?? []).length > 0 && <h3>Sources shared with other boards</h3>}
      <Sources list={s.shared ?? []} />
    </div>
  );
}

function Archive({ s }: { s: ResultSummary }) {
  const page = usePage();
  return (
    <ul className="rows">
      {(s.rows ?? []).map((row, i) => {
        const item = isObject(row.item) ? row.item : {};
        const boards = Array.isArray(row.boards) ? row.boards.join(', ') : '';
        return (
          <li key={i}>
            <div className="grow">
              <strong>{str(item.title)}</strong>{' '}
              {row.heard === true && <span className="chip">heard</span>}
              <div className="muted">
                {boards}
                {Array.isArray(row.artists) && row.artists.length
                  ? ` · linked to ${row.artists.join(', ')}`
                  : ''}
              </div>
            </div>
            <button onClick={() => page.addMusicItem(item)}>Add</button>
          </li>
        );
      })}
    </ul>
  );
}

function RunItems({ s }: { s: ResultSummary }) {
  const items = s.items ?? [];
  if (items.length === 0) return <p className="muted">This run brought no cards.</p>;
  return (
    <ul className="findings">
      {items.map((item, i) => (
        <li key={i}>
          <strong>{item.title || 'Untitled'}</strong>
          {item.detail && <p>{item.detail}</p>}
        </li>
      ))}
    </ul>
  );
}

function Findings({ s }: { s: ResultSummary }) {
  const list = s.findings ?? [];
  if (list.length === 0)
    return <p className="muted">Nothing new was found that the sources support.</p>;
  return (
    <ul className="findings">
      {list.map((f, i) => {
        const ev = Array.isArray(f.evidence) ? f.evidence.filter(isObject) : [];
        const url = str(f.url) || str(ev[0]?.sourceUrl);
        return (
          <li key={i}>
            <strong>{str(f.label) || (isObject(f.item) ? str(f.item.title) : 'Finding')}</strong>
            {str(f.detail) && <p>{str(f.detail)}</p>}
            {url && <SourceLink url={url}>{str(f.publisher) || hostOf(url)}</SourceLink>}
          </li>
        );
      })}
    </ul>
  );
}

export function ResearchPanel() {
  const page = usePage();
  const s = useUi((u) => u.research);
  const beside = useUi((u) => u.evidenceEdgeId !== null);
  if (!s) return null;
  const counts = resultCounts(s);
  return (
    <aside className={`panel research ${beside ? 'beside' : ''}`} aria-label="Research result">
      <header>
        {s.library && (
          // Focused as it appears, so that the keys that opened the run can go straight back.
          <button
            className="icon back"
            title="Back to the research library"
            aria-label="Back to the research library"
            autoFocus
            onClick={() => page.backToResearchLibrary()}
          >
            <BackIcon />
          </button>
        )}
        <div>
          <div className="panel-kicker">Research</div>
          <h2>{s.title}</h2>
        </div>
        <button className="icon" title="Close" onClick={() => page.dismissResearch()}>
          <CloseIcon />
        </button>
      </header>
      {s.error ? <p className="error">{s.error}</p> : null}
      {counts && <p className="muted">{counts}</p>}
      {s.notes.length > 0 && (
        <ul className="set-aside" aria-label="Set aside">
          {s.notes.map((n, i) => (
            <li key={i}>{n}</li>
          ))}
        </ul>
      )}
      {s.kind === 'essay' && <Essay s={s} />}
      {s.kind === 'findings' && <Findings s={s} />}
      {s.items && <RunItems s={s} />}
      {s.kind === 'history' && <Library s={s} />}
      {s.kind === 'archive' && <Archive s={s} />}
      {s.kind !== 'history' && <Sources list={s.sources ?? []} />}
    </aside>
  );
}
