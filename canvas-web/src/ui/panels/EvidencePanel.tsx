import { plural } from '../../core/counts';
import { useSyncExternalStore } from 'react';
import { cardOf, evidenceOf, titleOf } from '../../core/records';
import { researchActionTitle } from '../../core/results';
import { str } from '../../core/types';
import { usePage, useUi } from '../context';
import { CloseIcon, HeadphonesIcon, PlayIcon } from '../icons';
import { workPair } from '../menus';
import { SourceLink, hostOf } from './Links';

/** What a selected connection rests on: its label, note, people and every cited statement. */
export function EvidencePanel() {
  const page = usePage();
  const edgeId = useUi((s) => s.evidenceEdgeId);
  const state = useSyncExternalStore(page.model.subscribe, page.model.getState);
  if (!edgeId) return null;
  const edge = state.edges.find((e) => e.id === edgeId);
  if (!edge) return null;
  const byId = new Map(state.nodes.map((n) => [n.id, n]));
  const a = byId.get(edge.source);
  const b = byId.get(edge.target);
  const d = edge.data ?? {};
  const evidence = evidenceOf(edge);
  const participants = Array.isArray(d.participants)
    ? (d.participants as Record<string, unknown>[])
    : [];
  const works = workPair(edge);
  const conf = typeof d.confidence === 'number' ? Math.round(d.confidence * 100) : null;
  const ro = !state.readable;
  return (
    <aside className="panel evidence" aria-label="Connection evidence">
      <header>
        <div className="panel-kicker">Connection</div>
        <button className="icon" title="Close" onClick={() => page.select([])}>
          <CloseIcon />
        </button>
      </header>
      <div className="ends">
        <button onClick={() => a && page.focusShape(a.id)}>{titleOf(a) || 'Card'}</button>
        <span className="arrow">→</span>
        <button onClick={() => b && page.focusShape(b.id)}>{titleOf(b) || 'Card'}</button>
      </div>
      <label className="field">
        <span>Label</span>
        <input
          key={`l-${edge.id}`}
          defaultValue={str(d.label)}
          disabled={ro}
          placeholder="How are they connected?"
          onBlur={(e) =>
            e.currentTarget.value !== str(d.label) &&
            page.updateEdgeData(edge.id, { label: e.currentTarget.value })
          }
          onKeyDown={(e) => {
            e.stopPropagation();
            if (e.key === 'Enter') e.currentTarget.blur();
          }}
        />
      </label>
      <label className="field">
        <span>Note</span>
        <textarea
          key={`n-${edge.id}`}
          defaultValue={str(d.curatorNote)}
          disabled={ro}
          rows={3}
          onBlur={(e) =>
            e.currentTarget.value !== str(d.curatorNote) &&
            page.updateEdgeData(edge.id, { curatorNote: e.currentTarget.value })
          }
          onKeyDown={(e) => e.stopPropagation()}
        />
      </label>
      <div className="facts">
        {str(d.relationType) && (
          <span className="chip">{str(d.relationType).replace(/_/g, ' ')}</span>
        )}
        {str(d.researchAction) && (
          <span className="chip muted">{researchActionTitle(str(d.researchAction))}</span>
        )}
        {conf !== null && <span className="chip">confidence {conf}%</span>}
        {typeof d.independentSourceCount === 'number' && (
          <span className="chip">
            {plural(d.independentSourceCount, 'independent source', 'independent sources')}
          </span>
        )}
      </div>
      {str(d.listen) && (
        <p className="listen">
          <HeadphonesIcon size={12} /> {str(d.listen)}
        </p>
      )}
      {works && a && b && (
        <button
          className="wide"
          onClick={() => page.messenger.playWorks([cardOf(a), cardOf(b)], works)}
        >
          <PlayIcon size={12} /> Play “{works[0]}” then “{works[1]}”
        </button>
      )}
      {participants.length > 0 && (
        <div className="participants">
          {participants.map((p, i) => (
            <span key={i} className="chip" title={str(p.kind)}>
              {str(p.name)}
              {str(p.role) ? ` · ${str(p.role)}` : ''}
            </span>
          ))}
        </div>
      )}
      <h3>{evidence.length ? `Evidence (${evidence.length})` : 'No cited evidence yet'}</h3>
      <ol className="quotes">
        {evidence.map((ev, i) => {
          const url = str(ev.sourceUrl);
          const src = str(ev.sourceTitle) || str(ev.publisher) || hostOf(url) || 'Source';
          const authors = Array.isArray(ev.authors)
            ? ev.authors.filter((x) => typeof x === 'string').join(', ')
            : '';
          return (
            <li key={i}>
              {str(ev.quote) && <blockquote>“{str(ev.quote)}”</blockquote>}
              <div className="who">
                {str(ev.speaker) && <strong>{str(ev.speaker)}</strong>}
                {str(ev.context) && <span> — {str(ev.context)}</span>}
              </div>
              <div className="source">
                {url ? <SourceLink url={url}>{src}</SourceLink> : <span>{src}</span>}
                {authors && <span className="muted"> · {authors}</span>}
                {str(ev.publisher) && src !== str(ev.publisher) && (
                  <span className="muted"> · {str(ev.publisher)}</span>
                )}
                {str(ev.publishedAt) && <span className="muted"> · {str(ev.publishedAt)}</span>}
                {str(ev.locator) && <span className="muted"> · {str(ev.locator)}</span>}
              </div>
              {(str(ev.artistWork) || str(ev.subjectWork)) && (
                <div className="works muted">
                  {[str(ev.artistWork), str(ev.subjectWork)].filter(Boolean).join(' ↔ ')}
                </div>
              )}
            </li>
          );
        })}
      </ol>
    </aside>
  );
}
