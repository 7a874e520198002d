// What research results and generated cards add to the board. Each function
// takes the current board and a payload of the app and returns the new board
// plus a summary for the research panel; payloads are read tolerantly, since
// they carry model output.

import {
  Box,
  connection,
  edgeDataFrom,
  findByArtist,
  findExisting,
  findFreeSpot,
  layoutGroups,
  nodeForItem,
  placeAround,
  resultBoxesOf,
} from './layout';
import { nodeSize } from './records';
import { BoardEdge, BoardNode, EdgeData, JsonObject, MUSIC_SIZE, XY, isObject, str } from './types';

export interface ResultSummary {
  /** "curateBoard", "findings", "essay", "history", "archive", "error", or the payload's own mode. */
  kind: string;
  action: string;
  title: string;
  /** New cards (sections not counted). */
  added: number;
  /** New zones (sections). */
  zones: number;
  connected: number;
  /** Results that were already on the board as a card, and were connected to it. */
  merged: number;
  /** What the research set aside and why, as the app reports it ("2 findings had no usable source."). */
  notes: string[];
  /** Cards to bring into view. */
  focusIds: string[];
  essay?: string;
  references?: JsonObject[];
  sources?: JsonObject[];
  rows?: JsonObject[];
  history?: JsonObject[];
  shared?: JsonObject[];
  error?: string;
  findings?: JsonObject[];
  /** A past run opened from the research library: the cards it brought, as it named them. */
  items?: RunItem[];
  /** The research library such a run was opened from, to go back to. */
  library?: ResultSummary;
  payload: JsonObject;
}

/** What a later run on a connection measures anew; the rest of what it says stays. */
const MEASURES = new Set(['confidence', 'independentSourceCount']);

export interface RunItem {
  title: string;
  detail: string;
}

export interface BoardChange {
  nodes: BoardNode[];
  edges: BoardEdge[];
  summary: ResultSummary;
}

const ACTION_TITLES: Record<string, string> = {
  influences: 'Influences',
  legacy: 'Legacy',
  roots: 'Shared roots',
  credits: 'Credits',
  missing: 'Missing links',
  guide: 'Listening guide',
  liner: 'Liner notes',
  bridge: 'Lineage bridge',
  scene: 'Scene',
  curate: 'Curated board',
  archive: 'Research archive',
  history: 'Research library',
  attachCluster: 'Key works',
  findSimilar: 'Similar',
  // Cards the app lays out itself (the user's favourite songs) come with the mode alone.
  curateBoard: 'Added to the board',
};

/** The title a research action is shown under ("Research" when none is given). */
export function researchActionTitle(action: string): string {
  return ACTION_TITLES[action] ?? (action ? action : 'Research');
}

/**
 * An essay as it leaves the panel (copied, or kept as a note): its text, then the sources its
 * [1], [2] marks cite, numbered as the panel lists them, so that no mark is left pointing at
 * nothing.
 */
export function essayWithSources(essay: string, references: readonly JsonObject[]): string {
  const lines = references.map((r, i) => {
    const url = str(r.sourceUrl);
    const name = str(r.sourceTitle) || str(r.publisher);
    return `[${i + 1}] ${name && url ? `${name} — ${url}` : name || url}`;
  });
  return lines.length ? `${essay}\n\n${lines.join('\n')}` : essay;
}

function list(v: unknown): JsonObject[] {
  return Array.isArray(v) ? v.filter(isObject) : [];
}

function runWarnings(payload: JsonObject): string[] {
  const run = isObject(payload.run) ? payload.run : {};
  return Array.isArray(run.warnings)
    ? run.warnings.filter((w): w is string => typeof w === 'string' && w.trim() !== '')
    : [];
}

function summary(payload: JsonObject, kind: string): ResultSummary {
  const action = str(payload.action) || str(payload.mode);
  return {
    kind,
    action,
    title: researchActionTitle(action),
    added: 0,
    zones: 0,
    connected: 0,
    merged: 0,
    notes: runWarnings(payload),
    focusIds: [],
    sources: list(payload.sources),
    payload,
  };
}

class Builder {
  nodes: BoardNode[];
  edges: BoardEdge[];
  occupied: Box[];
  added = 0;
  zones = 0;
  connected = 0;
  merged = new Set<string>();
  focus = new Set<string>();
  private byId: Map<string, BoardNode>;
  private fresh = new Set<string>();
  private pairs: Set<string>;

  /** The part of the board in view, clear of the panels: new cards go there when they can. */
  readonly within?: Box;

  constructor(nodes: readonly BoardNode[], edges: readonly BoardEdge[], within?: Box) {
    this.within = within;
    this.nodes = [...nodes];
    this.edges = [...edges];
    this.occupied = resultBoxesOf(nodes);
    this.byId = new Map(nodes.map((n) => [n.id, n]));
    this.pairs = new Set(edges.map((e) => `${e.source}>${e.target}`));
  }

  get(id: unknown): BoardNode | undefined {
    return typeof id === 'string' ? this.byId.get(id) : undefined;
  }

  /**
   * The card for an item: an existing one for the same item (for an artist, with `byArtist`,
   * also one of their albums or songs), else a new card at or near the spot.
   */
  card(item: JsonObject, near: XY, byArtist = false): BoardNode {
    const existing =
      findExisting(this.nodes, item) ??
      (byArtist && item.kind === 'artist' ? findByArtist(this.nodes, str(item.title)) : undefined);
    if (existing) {
      this.reuse(existing);
      return existing;
    }
    const p = findFreeSpot(this.occupied, near, MUSIC_SIZE, undefined, this.within);
    const node = nodeForItem(item, p);
    this.occupied.push({ x: p.x, y: p.y, w: MUSIC_SIZE.width, h: MUSIC_SIZE.height });
    this.add(node);
    return node;
  }

  /** A card already on the board stands for a result: the result is connected to it. */
  reuse(node: BoardNode): void {
    if (!this.fresh.has(node.id)) this.merged.add(node.id);
    this.focus.add(node.id);
  }

  add(node: BoardNode): void {
    this.nodes.push(node);
    this.byId.set(node.id, node);
    this.fresh.add(node.id);
    if (node.type === 'frame') this.zones++;
    else this.added++;
    this.focus.add(node.id);
  }

  /** Connects two cards once; a repeated finding enriches the existing connection. */
  connect(source: string, target: string, data: EdgeData): void {
    if (source === target) return;
    const key = `${source}>${target}`;
    if (this.pairs.has(key)) {
      const i = this.edges.findIndex((e) => e.source === source && e.target === target);
      if (i >= 0) {
        const old = this.edges[i];
        // What the connection already says (its label, note and kind, a user's edit or an earlier
        // run's) stays: a later result on the same pair, a listening comparison say, adds its
        // evidence and its new measures, and says only what was not said yet.
        const merged: JsonObject = { ...data };
        for (const [key, value] of Object.entries(old.data ?? {}))
          if (!MEASURES.has(key) && value !== undefined && value !== null && value !== '')
            merged[key] = value;
        const ev = withoutRepeats(list(old.data?.evidence), list(data.evidence));
        if (ev.length) merged.evidence = ev;
        this.edges[i] = { ...old, data: merged };
      }
      return;
    }
    this.pairs.add(key);
    this.edges.push(connection(source, target, data));
    this.connected++;
    this.focus.add(source);
    this.focus.add(target);
  }

  finish(s: ResultSummary): BoardChange {
    s.added = this.added;
    s.zones = this.zones;
    s.connected = this.connected;
    s.merged = this.merged.size;
    s.focusIds = [...this.focus];
    return { nodes: this.nodes, edges: this.edges, summary: s };
  }
}

/** Who said what, where, of which works: one cited statement, whichever run brought it. */
function statementKey(e: JsonObject): string {
  return [e.sourceUrl, e.speaker, e.quote, e.artistWork, e.subjectWork]
    .map((v) => str(v))
    .join('\u0000');
}

/**
 * The evidence a connection has, then what a later run cites that it has not: the same
 * statement found again (saved evidence reused, a source cited twice) is counted once.
 */
function withoutRepeats(kept: JsonObject[], found: JsonObject[]): JsonObject[] {
  const seen = new Set(kept.map(statementKey));
  const all = [...kept];
  for (const e of found) {
    const key = statementKey(e);
    if (seen.has(key)) continue;
    seen.add(key);
    all.push(e);
  }
  return all;
}

function centre(node: BoardNode): XY {
  const { w, h } = nodeSize(node);
  return { x: node.position.x + w / 2, y: node.position.y + h / 2 };
}

function curate(
  payload: JsonObject,
  nodes: readonly BoardNode[],
  edges: readonly BoardEdge[],
  action: string,
): BoardChange {
  const laid = layoutGroups(
    { zones: list(payload.zones) as never, items: list(payload.items), edges: list(payload.edges) },
    nodes,
    action,
  );
  const b = new Builder(nodes, edges);
  for (const n of laid.nodes) b.add(n);
  for (const e of laid.edges) b.connect(e.source, e.target, (e.data ?? {}) as EdgeData);
  for (const n of laid.itemNodes) if (n) b.reuse(n);
  return b.finish(summary(payload, 'curateBoard'));
}

function satellites(
  b: Builder,
  anchor: BoardNode,
  items: JsonObject[],
  edgeFor: (item: JsonObject) => EdgeData,
  reverse = false,
  byArtist = false,
): void {
  // Planned on a copy: each card then takes its own spot, not the next one free beside it.
  const spots = placeAround(anchor, items.length, [...b.occupied], b.within);
  items.forEach((item, i) => {
    const node = b.card(item, spots[i], byArtist);
    if (reverse) b.connect(node.id, anchor.id, edgeFor(item));
    else b.connect(anchor.id, node.id, edgeFor(item));
  });
}

function findings(
  payload: JsonObject,
  nodes: readonly BoardNode[],
  edges: readonly BoardEdge[],
  within?: Box,
): BoardChange {
  const action = str(payload.action);
  const b = new Builder(nodes, edges, within);
  for (const f of list(payload.findings)) {
    const inputs = (Array.isArray(f.ids) ? f.ids : [])
      .map((id) => b.get(id))
      .filter((n): n is BoardNode => !!n);
    if (inputs.length === 0) continue;
    const data = edgeDataFrom(f, action);
    if (isObject(f.item)) {
      const c = inputs
        .map(centre)
        .reduce((a, p) => ({ x: a.x + p.x, y: a.y + p.y }), { x: 0, y: 0 });
      const near =
        inputs.length === 1
          ? placeAround(inputs[0], 1, [...b.occupied], b.within)[0]
          : { x: c.x / inputs.length - MUSIC_SIZE.width / 2, y: c.y / inputs.length + 160 };
      const item = b.card(f.item, near);
      for (const input of inputs) {
        // A later artist's credit points back to its source; a root or a credit points to what it feeds.
        if (action === 'legacy') b.connect(input.id, item.id, data);
        else b.connect(item.id, input.id, data);
      }
    } else if (inputs.length >= 2) {
      b.connect(inputs[0].id, inputs[1].id, data);
    }
  }
  const s = summary(payload, 'findings');
  s.findings = list(payload.findings);
  const essay = str(payload.essay);
  if (essay) {
    s.kind = 'essay';
    s.essay = essay;
    s.references = list(payload.references);
  }
  return b.finish(s);
}

function influences(
  payload: JsonObject,
  nodes: readonly BoardNode[],
  edges: readonly BoardEdge[],
  within?: Box,
): BoardChange {
  const b = new Builder(nodes, edges, within);
  const subject = b.get(payload.sourceShapeId);
  const entries = list(payload.influences).filter((e) => isObject(e.artist));
  if (subject) {
    satellites(
      b,
      subject,
      entries.map((e) => e.artist as JsonObject),
      (item) => {
        const e = entries.find((x) => x.artist === item)!;
        return edgeDataFrom({ ...e, label: str(e.relationLabel) }, 'influences');
      },
      true,
      // An influence already on the board, as an artist or one of their records, is connected there.
      true,
    );
  }
  const s = summary(payload, 'researchInfluences');
  s.title = `Influences on ${str(payload.subjectArtist) || 'this card'}`;
  return b.finish(s);
}

function bridge(
  payload: JsonObject,
  nodes: readonly BoardNode[],
  edges: readonly BoardEdge[],
  within?: Box,
): BoardChange {
  const b = new Builder(nodes, edges, within);
  const from = b.get(payload.sourceShapeId);
  const to = b.get(payload.targetShapeId);
  const steps = list(payload.steps);
  if (from && to) {
    const a = centre(from);
    const z = centre(to);
    // Lay the path along the line between the two cards, bowed aside so it does not sit on an old link.
    const dx = z.x - a.x;
    const dy = z.y - a.y;
    const len = Math.hypot(dx, dy) || 1;
    const bow = Math.min(220, 80 + len * 0.15);
    let prev = from;
    steps.forEach((step, i) => {
      const t = (i + 1) / (steps.length + 1);
      const arc = Math.sin(Math.PI * t) * bow;
      const near = {
        x: a.x + dx * t + (-dy / len) * arc - MUSIC_SIZE.width / 2,
        y: a.y + dy * t + (dx / len) * arc - MUSIC_SIZE.height / 2,
      };
      const node = b.card(step, near);
      b.connect(
        prev.id,
        node.id,
        edgeDataFrom({ ...step, curatorNote: str(step.notes) }, 'bridge'),
      );
      prev = node;
    });
    b.connect(
      prev.id,
      to.id,
      edgeDataFrom(
        {
          label: payload.finalEdgeLabel,
          curatorNote: payload.finalCuratorNote,
          evidence: payload.finalEvidence,
        },
        'bridge',
      ),
    );
  }
  return b.finish(summary(payload, 'bridge'));
}

function cluster(
  payload: JsonObject,
  nodes: readonly BoardNode[],
  edges: readonly BoardEdge[],
  within?: Box,
): BoardChange {
  const b = new Builder(nodes, edges, within);
  const centreNode = b.get(payload.centerShapeId);
  if (centreNode) {
    satellites(b, centreNode, list(payload.satellites), (item) => ({
      label: item.kind === 'album' ? 'Key album' : 'Key song',
      researchAction: 'attachCluster',
    }));
  }
  return b.finish(summary(payload, 'attachCluster'));
}

function neighbors(
  payload: JsonObject,
  nodes: readonly BoardNode[],
  edges: readonly BoardEdge[],
  within?: Box,
): BoardChange {
  const b = new Builder(nodes, edges, within);
  const source = b.get(payload.sourceShapeId);
  if (source) {
    satellites(b, source, list(payload.neighbors), (item) => ({
      label: str(item.edgeLabel) || 'Similar',
      researchAction: 'findSimilar',
    }));
  }
  const s = summary(payload, 'attachNeighbors');
  s.title = 'Similar';
  return b.finish(s);
}

/** Applies generated cards (`applyAIGeneration`); null when the mode is unknown. */
export function applyGeneration(
  payload: JsonObject,
  nodes: readonly BoardNode[],
  edges: readonly BoardEdge[],
  within?: Box,
): BoardChange | null {
  switch (payload.mode) {
    case 'curateBoard':
    case 'populate':
      return curate(payload, nodes, edges, str(payload.action) || 'curate');
    case 'attachCluster':
      return cluster(payload, nodes, edges, within);
    case 'attachNeighbors':
      return neighbors(payload, nodes, edges, within);
    default:
      return null;
  }
}

/**
 * Applies a research result (`researchResult`). Results that only inform (liner
 * notes, the library, the archive, errors) leave the board as it is.
 */
export function applyResearchResult(
  payload: JsonObject,
  nodes: readonly BoardNode[],
  edges: readonly BoardEdge[],
  within?: Box,
): BoardChange {
  const unchanged = (s: ResultSummary): BoardChange => ({
    nodes: nodes as BoardNode[],
    edges: edges as BoardEdge[],
    summary: s,
  });
  if (typeof payload.error === 'string') {
    const s = summary(payload, 'error');
    s.error = payload.error;
    return unchanged(s);
  }
  if (payload.action === 'history') {
    const s = summary(payload, 'history');
    s.history = list(payload.history);
    s.shared = list(payload.shared);
    return unchanged(s);
  }
  if (payload.action === 'archive') {
    const s = summary(payload, 'archive');
    s.rows = list(payload.rows);
    return unchanged(s);
  }
  switch (payload.mode) {
    case 'curateBoard':
      return curate(payload, nodes, edges, str(payload.action) || 'curate');
    case 'researchInfluences':
      return influences(payload, nodes, edges, within);
    case 'bridge':
      return bridge(payload, nodes, edges, within);
    case 'attachCluster':
    case 'attachNeighbors':
      return applyGeneration(payload, nodes, edges, within)!;
  }
  if (Array.isArray(payload.findings) || typeof payload.essay === 'string')
    return findings(payload, nodes, edges, within);
  // A kind of result this page does not know yet: show what it says, touch nothing.
  return unchanged(summary(payload, str(payload.mode) || 'unknown'));
}

/** The cards a run that changes the board brought, read from its payload; none for other runs. */
function runItems(payload: JsonObject): RunItem[] | undefined {
  const item = (title: unknown, ...details: unknown[]): RunItem => ({
    title: str(title),
    detail: details
      .map((d) => str(d))
      .filter(Boolean)
      .join(' · '),
  });
  switch (payload.mode) {
    case 'curateBoard':
    case 'populate':
      return list(payload.items).map((i) => item(i.title, i.subtitle, i.notes));
    case 'researchInfluences':
      return list(payload.influences)
        .filter((e) => isObject(e.artist))
        .map((e) => item((e.artist as JsonObject).title, e.relationLabel));
    case 'bridge':
      return list(payload.steps).map((st) => item(st.title, st.subtitle, st.label));
    case 'attachCluster':
      return list(payload.satellites).map((i) => item(i.title, i.subtitle));
    case 'attachNeighbors':
      return list(payload.neighbors).map((i) => item(i.title, i.subtitle, i.edgeLabel));
    default:
      return undefined;
  }
}

/**
 * A past run opened from the research library: what it said and brought, without counting
 * anything as added (the board is left as it is).
 */
export function reopenedRun(
  row: JsonObject,
  nodes: readonly BoardNode[],
  edges: readonly BoardEdge[],
  library?: ResultSummary,
): ResultSummary {
  const s = applyResearchResult(row, nodes, edges).summary;
  return { ...s, added: 0, zones: 0, connected: 0, merged: 0, items: runItems(row), library };
}
