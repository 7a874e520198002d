// What a card or a connection is called for a screen reader: what it shows, never its id.

import { BoardEdge, BoardNode, str } from './types';

// The most of a note's first line its name reads out: a long paragraph (liner notes kept as a
// note) would otherwise be read whole each time the keyboard reaches the note.
const NOTE_NAME_CHARS = 80;

function opening(line: string): string {
  if (line.length <= NOTE_NAME_CHARS) return line;
  const cut = line.slice(0, NOTE_NAME_CHARS + 1);
  const space = cut.lastIndexOf(' ');
  return `${(space > 0 ? cut.slice(0, space) : cut.slice(0, NOTE_NAME_CHARS)).trimEnd()}…`;
}

/** "Teardrop by Massive Attack", "Björk", the first line of a note, a section's title. */
export function cardName(node: { type?: string; data: Record<string, unknown> }): string {
  const d = node.data;
  if (node.type === 'note') {
    const first = str(d.text)
      .split('\n')
      .find((l) => l.trim() !== '');
    return first ? `Note: ${opening(first.trim())}` : 'Empty note';
  }
  if (node.type === 'frame') return `Section: ${str(d.title) || 'Section'}`;
  const title = str(d.title) || 'Untitled';
  const by = str(d.subtitle);
  return d.kind === 'artist' || !by ? title : `${title} by ${by}`;
}

/** The name a card goes by inside a connection's name: an artist or a title, without its maker. */
function endName(node: { type?: string; data: Record<string, unknown> } | undefined): string {
  if (!node) return 'a card';
  if (node.type === 'music') return str(node.data.title) || 'Untitled';
  return cardName(node);
}

/** The two ends of a connection: "Brian Eno → Björk". */
export function endsName(
  source: { type?: string; data: Record<string, unknown> } | undefined,
  target: { type?: string; data: Record<string, unknown> } | undefined,
): string {
  return `${endName(source)} → ${endName(target)}`;
}

/** A connection by its ends and its label: "Brian Eno → Björk: Formative listening". */
export function connectionName(ends: string, label: string): string {
  return label ? `${ends}: ${label}` : ends;
}

// Row by row from the top left; tops less than half a card apart read as one row.
function byRows(nodes: readonly BoardNode[]): BoardNode[] {
  const ROW = 44;
  return [...nodes].sort(
    (a, b) =>
      Math.round(a.position.y / ROW) - Math.round(b.position.y / ROW) ||
      a.position.x - b.position.x,
  );
}

/** The cards in reading order, row by row from the top left: where Tab goes next. */
export function readingOrder(nodes: readonly BoardNode[]): BoardNode[] {
  return byRows(nodes.filter((n) => n.type !== 'frame'));
}

/** A place the keyboard stops at on the board: a card or a connection. */
export interface TabStop {
  id: string;
  connection: boolean;
}

/**
 * Where Tab goes on the board: every card in reading order first, then the sections in the same
 * order (so that a section can be renamed, copied or deleted from the keyboard too), then the
 * connections, in the order of the cards they leave from and go to. Sections and connections
 * come last so that the keyboard reaches the cards without passing every line or section on
 * the way.
 */
export function tabStops(nodes: readonly BoardNode[], edges: readonly BoardEdge[]): TabStop[] {
  const cards = readingOrder(nodes);
  const sections = byRows(nodes.filter((n) => n.type === 'frame'));
  const rank = new Map(cards.map((n, i) => [n.id, i]));
  const at = (id: string) => rank.get(id) ?? cards.length;
  const links = [...edges].sort(
    (a, b) => at(a.source) - at(b.source) || at(a.target) - at(b.target),
  );
  return [
    ...cards.map((n) => ({ id: n.id, connection: false })),
    ...sections.map((n) => ({ id: n.id, connection: false })),
    ...links.map((e) => ({ id: e.id, connection: true })),
  ];
}

/**
 * The stop after (or, going back, before) the given one; none past either end or for a stop
 * that is not on the board: there the keyboard leaves the board.
 */
export function stopAfter(
  stops: readonly TabStop[],
  from: TabStop,
  back: boolean,
): TabStop | undefined {
  const i = stops.findIndex((s) => s.id === from.id && s.connection === from.connection);
  return i < 0 ? undefined : stops[i + (back ? -1 : 1)];
}
