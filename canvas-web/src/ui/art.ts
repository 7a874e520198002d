// Artwork addresses a card may show: web images and the app's own scheme.
// Custom schemes cannot be fetched in this engine, so artwork is only ever an <img>.

import { useEffect, useState } from 'react';
import { characters } from '../core/text';

export function artworkSrc(artworkUrl: unknown, musicKitId: unknown): string | undefined {
  if (typeof artworkUrl === 'string' && /^(https?:|lirn-art:)/i.test(artworkUrl)) return artworkUrl;
  if (typeof musicKitId === 'string' && musicKitId)
    return `lirn-art://item/${encodeURIComponent(musicKitId)}`;
  return undefined;
}

/** Sets a key as the newest of a map kept in the order keys were last set, then drops the oldest
 *  beyond the capacity. */
function putNewest<V>(map: Map<string, V>, key: string, value: V, capacity: number): void {
  map.delete(key);
  map.set(key, value);
  for (const oldest of map.keys()) {
    if (map.size <= capacity) break;
    map.delete(oldest);
  }
}

/**
 * The artwork the page showed last, held as loaded images so that a board shown again finds
 * them still loaded. An image the page let go of is fetched and decoded anew when it is shown
 * again, and the engine keeps the old decode in its cache beside the new one (1.4 MB for a
 * 600 × 600 cover) until memory runs short; held, an image keeps its one decode.
 */
export class ShownArtwork<T = unknown> {
  private readonly held = new Map<string, T>();

  constructor(
    private readonly capacity: number,
    private readonly hold: (src: string) => T,
  ) {}

  /**
   * Called once an image has loaded, with the image that loaded it where there is one to keep;
   * the images shown longest ago go beyond the capacity.
   */
  shown(src: string, loaded?: T): void {
    putNewest(this.held, src, this.held.get(src) ?? loaded ?? this.hold(src), this.capacity);
  }

  holds(src: string): boolean {
    return this.held.has(src);
  }
}

/** About the covers of the last few boards seen; a held cover costs its encoded bytes. */
const SHOWN_ARTWORK_CAPACITY = 200;

const shownArtwork = new ShownArtwork(SHOWN_ARTWORK_CAPACITY, (src) => {
  // The same address finds the loaded image in the page's memory: no fetch, the same decode.
  const image = new Image();
  image.decoding = 'async';
  image.src = src;
  return image;
});

/**
 * The artwork the page was refused lately. The host keeps no answer that found no image and asks
 * again each time, so a card drawn again as the view comes back over it would ask again and show
 * a blank box until refused; remembered, it shows its tile at once. Forgotten after a while, so
 * artwork that has come to be known since is asked for again.
 */
export class MissingArtwork {
  private readonly refused = new Map<string, number>();

  constructor(
    private readonly capacity: number,
    private readonly forMs: number,
    private readonly now: () => number,
  ) {}

  /** Called when an image could not be had; the oldest refusals go beyond the capacity. */
  refuse(src: string): void {
    putNewest(this.refused, src, this.now(), this.capacity);
  }

  isMissing(src: string): boolean {
    const at = this.refused.get(src);
    if (at === undefined) return false;
    if (this.now() - at < this.forMs) return true;
    this.refused.delete(src);
    return false;
  }
}

/** A refusal is remembered for a minute, for up to the cards of a large board. */
const missingArtwork = new MissingArtwork(8000, 60_000, () => performance.now());

/**
 * What an artwork image shows: whether to draw the image (else the stand-in), and its load and
 * error handlers. A stand-in drawn for a refusal stays while the element does.
 */
export function useArtwork(src: string | undefined): {
  drawn: boolean;
  onLoad: () => void;
  onError: () => void;
} {
  const [refused, setRefused] = useState(() =>
    src && missingArtwork.isMissing(src) ? src : undefined,
  );
  return {
    drawn: !!src && src !== refused,
    // Keeps the image loaded after its element is gone.
    onLoad: () => src && shownArtwork.shown(src),
    onError: () => {
      if (!src) return;
      missingArtwork.refuse(src);
      setRefused(src);
    },
  };
}

/** What a card's artwork place shows: the image, a blank box while it loads, or the tile. */
export type CardArtwork = 'image' | 'loading' | 'tile';

const artworkKnown = (src: string | undefined): CardArtwork =>
  !src || missingArtwork.isMissing(src) ? 'tile' : shownArtwork.holds(src) ? 'image' : 'loading';

/**
 * What a card's artwork shows, and the handler for an image that fails once drawn. The image is
 * loaded apart and put on the card once it has loaded: an image element that is refused is drawn
 * by the engine as a broken image (with elements of its own, styled and styled again) until the
 * card puts its tile in its place, on each of the cards that come into view as the board moves.
 */
export function useCardArtwork(src: string | undefined): {
  shows: CardArtwork;
  onError: () => void;
} {
  const [state, setState] = useState(() => ({ src, shows: artworkKnown(src) }));
  const shows = state.src === src ? state.shows : artworkKnown(src);
  if (state.src !== src) setState({ src, shows });
  useEffect(() => {
    if (shows !== 'loading' || !src) return;
    let live = true;
    const image = new Image();
    image.decoding = 'async';
    image.onload = () => {
      // The loaded image is the one kept: no second one for the same address.
      shownArtwork.shown(src, image);
      if (live) setState({ src, shows: 'image' });
    };
    image.onerror = () => {
      missingArtwork.refuse(src);
      if (live) setState({ src, shows: 'tile' });
    };
    image.src = src;
    return () => {
      live = false;
    };
  }, [src, shows]);
  return {
    shows,
    onError: () => {
      if (!src) return;
      missingArtwork.refuse(src);
      setState({ src, shows: 'tile' });
    },
  };
}

export function formatDuration(seconds: unknown): string {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds) || seconds <= 0) return '';
  const s = Math.round(seconds);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const r = String(s % 60).padStart(2, '0');
  return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${r}` : `${m}:${r}`;
}

/**
 * Up to two letters standing for a title on a card without artwork ("The Dark Side" → "DS").
 * Worked out by characters as a reader sees them, which is slow next to drawing the tile, each
 * time a card comes into the view: the titles seen lately are kept.
 */
const initialsSeen = new Map<string, string>();
export function initialsOf(title: string): string {
  let initials = initialsSeen.get(title);
  if (initials === undefined) {
    if (initialsSeen.size >= 8192) initialsSeen.clear();
    initials = initialsOfTitle(title);
    initialsSeen.set(title, initials);
  }
  return initials;
}

/** A title of printable ASCII alone, where each character is one code unit. */
const PLAIN_TITLE = /^[\x20-\x7e]*$/;
const PLAIN_SEPARATORS = /[\s\-_/&+,.:;()[\]"']+/;
const PLAIN_WORD_START = /[A-Za-z0-9]/;

/** The first letter or digit of each word of a plain ASCII title, read by code units. */
const plainFirsts = (t: string) =>
  t
    .split(PLAIN_SEPARATORS)
    .map((w) => PLAIN_WORD_START.exec(w)?.[0] ?? '')
    .filter(Boolean);

/** The first letter or digit of each word of any title, by characters as a reader sees them. */
const readFirsts = (t: string) =>
  t
    .split(/[\s\-–—_/&+,.:;()[\]"']+/u)
    .map((w) => characters(w).find((c) => /^[\p{L}\p{N}]/u.test(c)) ?? '')
    .filter(Boolean);

function initialsOfTitle(title: string): string {
  // Most titles are plain ASCII: their words' first letters or digits need no reading by
  // characters, which is most of the time a card coming into the view spends on its tile.
  const firsts = PLAIN_TITLE.test(title) ? plainFirsts : readFirsts;
  // A leading article ("The …", not "A-ha") says nothing about the title, unless it is all there is.
  const rest = firsts(title.trim().replace(/^(the|a|an)\s+/i, ''));
  return (rest.length ? rest : firsts(title)).slice(0, 2).join('').toLocaleUpperCase();
}

/** The tiles' colours, background and ink, in the light and the dark theme. */
export const TONES: readonly { light: [string, string]; dark: [string, string] }[] = [
  { light: ['#dbeafe', '#1e40af'], dark: ['#1e3a5f', '#bfdbfe'] },
  { light: ['#fce7f3', '#9d174d'], dark: ['#4a1d35', '#fbcfe8'] },
  { light: ['#dcfce7', '#166534'], dark: ['#163d2a', '#bbf7d0'] },
  { light: ['#fef3c7', '#92400e'], dark: ['#45310f', '#fde68a'] },
  { light: ['#ede9fe', '#5b21b6'], dark: ['#33235e', '#ddd6fe'] },
  { light: ['#ccfbf1', '#115e59'], dark: ['#123f3c', '#99f6e4'] },
  { light: ['#ffe4e6', '#9f1239'], dark: ['#4c1d27', '#fecdd3'] },
  { light: ['#e0e7ff', '#3730a3'], dark: ['#272d63', '#c7d2fe'] },
];
export const TONE_COUNT = TONES.length;

/** A stable colour slot for a card without artwork, so the same music always looks the same. */
export function toneOf(key: string): number {
  let h = 2166136261;
  for (let i = 0; i < key.length; i++) h = Math.imul(h ^ key.charCodeAt(i), 16777619);
  return (h >>> 0) % TONE_COUNT;
}
