// Shapes shared by the core and the view. They are plain JSON-friendly objects;
// the view hands them to the flow renderer as they are.

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type JsonObject = { [key: string]: unknown };

export interface XY {
  x: number;
  y: number;
}

export type CardKind = 'song' | 'album' | 'playlist' | 'artist';
export const CARD_KINDS: readonly string[] = ['song', 'album', 'playlist', 'artist'];

/** The node types this page draws; any other type is carried through untouched. */
export const NODE_TYPES = ['music', 'note', 'frame'] as const;
export type NodeType = (typeof NODE_TYPES)[number];

export interface MusicData {
  kind: string;
  title: string;
  subtitle: string;
  musicKitId: string;
  artworkUrl?: string;
  albumTitle?: string;
  releaseYear?: number;
  durationSeconds?: number;
  notes?: string;
  isPlaceholder?: boolean;
  [key: string]: unknown;
}

export interface NoteData {
  text: string;
  [key: string]: unknown;
}

export interface FrameData {
  title: string;
  subtitle?: string;
  [key: string]: unknown;
}

export interface BoardNode {
  id: string;
  type: string;
  position: XY;
  width?: number;
  height?: number;
  zIndex?: number;
  data: JsonObject;
  selected?: boolean;
  dragging?: boolean;
  [key: string]: unknown;
}

/** One cited statement behind a connection, as the page keeps it. */
export interface Evidence {
  speaker?: string;
  quote?: string;
  context?: string;
  sourceUrl?: string;
  sourceTitle?: string;
  publisher?: string;
  publishedAt?: string;
  relationType?: string;
  directness?: string;
  artistWork?: string;
  subjectWork?: string;
  authors?: string[];
  locator?: string;
  [key: string]: unknown;
}

export interface Participant {
  name: string;
  kind: string;
  role: string;
}

export interface EdgeData {
  label?: string;
  curatorNote?: string;
  researchAction?: string;
  relationType?: string;
  evidence?: Evidence[];
  participants?: Participant[];
  confidence?: number;
  independentSourceCount?: number;
  listen?: string;
  firstWork?: string;
  secondWork?: string;
  [key: string]: unknown;
}

export interface BoardEdge {
  id: string;
  source: string;
  target: string;
  type?: string;
  data?: JsonObject;
  selected?: boolean;
  [key: string]: unknown;
}

export interface Viewport {
  x: number;
  y: number;
  zoom: number;
}

export const MUSIC_SIZE = { width: 248, height: 88 };
export const NOTE_SIZE = { width: 220, height: 132 };
export const FRAME_MIN = { width: 320, height: 220 };
/** The smallest a music card can be resized to: its artwork and two lines of text still fit. */
export const MUSIC_MIN = { width: 200, height: 80 };

/**
 * How far a connection's curve may be pulled to one side of the straight line between its ends;
 * the curve itself strays at most half of that from the line.
 */
export const LINE_BEND_MAX = 60;

export function isObject(v: unknown): v is JsonObject {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

export function str(v: unknown, fallback = ''): string {
  return typeof v === 'string' ? v : fallback;
}

export function finite(v: unknown): number | undefined {
  return typeof v === 'number' && Number.isFinite(v) ? v : undefined;
}

/** The objects of a list from outside; anything else (and a value that is no list) gives none. */
export function objectsIn(v: unknown): JsonObject[] {
  return Array.isArray(v) ? v.filter(isObject) : [];
}
