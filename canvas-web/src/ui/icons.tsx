// A few line icons drawn inline, so the page needs nothing but itself.

import { TONES } from './art';

type P = { size?: number };

const svg = (size: number, children: React.ReactNode) => (
  <svg
    width={size}
    height={size}
    viewBox="0 0 24 24"
    fill="none"
    stroke="currentColor"
    strokeWidth={2}
    strokeLinecap="round"
    strokeLinejoin="round"
    aria-hidden="true"
  >
    {children}
  </svg>
);

/** The glyphs of the card kinds, as SVG markup on a 24-unit grid, stroked. */
const KIND_GLYPHS = {
  song: '<path d="M9 18V5l12-2v13"/><circle cx="6" cy="18" r="3"/><circle cx="18" cy="16" r="3"/>',
  album: '<circle cx="12" cy="12" r="9"/><circle cx="12" cy="12" r="2.5"/>',
  artist: '<circle cx="12" cy="8" r="4"/><path d="M4 21c0-4 3.6-7 8-7s8 3 8 7"/>',
  playlist: '<path d="M8 6h13M8 12h13M8 18h13"/><path d="M3 6h.01M3 12h.01M3 18h.01"/>',
};
type KindGlyph = keyof typeof KIND_GLYPHS;

const kindIcon =
  (kind: KindGlyph) =>
  ({ size = 14 }: P) =>
    svg(size, <g dangerouslySetInnerHTML={{ __html: KIND_GLYPHS[kind] }} />);
export const NoteIcon = kindIcon('song');
export const DiscIcon = kindIcon('album');
export const PersonIcon = kindIcon('artist');
export const ListIcon = kindIcon('playlist');

const glyphImage = (markup: string, ink: string, opacity: number) =>
  `url("data:image/svg+xml,${encodeURIComponent(
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="${ink}" ` +
      `stroke-width="2" stroke-linecap="round" stroke-linejoin="round"${
        opacity < 1 ? ` opacity="${opacity}"` : ''
      }>${markup}</svg>`,
  )}")`;

/**
 * The tiles' tones and their kind glyphs as style rules: each glyph is an image already drawn in
 * its tone's ink (softer beside initials), so a card draws it as a picture, without a layer. The
 * glyph is the tile's own background, and the tone's colours are set on the tile as they are:
 * an element of its own for the glyph, or colours taken through custom properties, cost each
 * card in view its share of styling as cards come into view.
 */
export function kindGlyphRules(): string {
  const rules: string[] = [];
  TONES.forEach((tone, i) => {
    for (const theme of ['light', 'dark'] as const) {
      const [bg, ink] = tone[theme];
      const scope = theme === 'dark' ? `:root[data-theme='dark'] .tone-${i}` : `.tone-${i}`;
      rules.push(`${scope}{background-color:${bg};color:${ink}}`);
      for (const [kind, markup] of Object.entries(KIND_GLYPHS)) {
        rules.push(`${scope}.art-${kind}{background-image:${glyphImage(markup, ink, 1)}}`);
        rules.push(
          `${scope}.art-${kind}.with-initials{background-image:${glyphImage(markup, ink, 0.7)}}`,
        );
      }
    }
  });
  return rules.join('\n');
}

/** Gives the page the tiles' tones and kind glyphs (a thousand cards then hold no SVG of their own). */
export function installKindGlyphs(doc: Document): void {
  const style = doc.createElement('style');
  style.textContent = kindGlyphRules();
  doc.head.appendChild(style);
}

export const PlayIcon = ({ size = 16 }: P) => (
  <svg width={size} height={size} viewBox="0 0 24 24" aria-hidden="true">
    <path d="M7 4.5v15l13-7.5z" fill="currentColor" />
  </svg>
);
export const PauseIcon = ({ size = 16 }: P) => (
  <svg width={size} height={size} viewBox="0 0 24 24" aria-hidden="true">
    <path d="M6 4h4v16H6zM14 4h4v16h-4z" fill="currentColor" />
  </svg>
);
export const HeartIcon = ({ size = 14 }: P) => (
  <svg width={size} height={size} viewBox="0 0 24 24" aria-hidden="true">
    <path
      d="M12 21s-7.5-4.6-9.5-9.3C1.1 8.2 3.3 4.5 7 4.5c2 0 3.5 1.1 5 3 1.5-1.9 3-3 5-3 3.7 0 5.9 3.7 4.5 7.2C19.5 16.4 12 21 12 21z"
      fill="currentColor"
    />
  </svg>
);
export const HeadphonesIcon = ({ size = 14 }: P) =>
  svg(
    size,
    <>
      <path d="M3 18v-6a9 9 0 0 1 18 0v6" />
      <path d="M21 19a2 2 0 0 1-2 2h-1v-7h3zM3 19a2 2 0 0 0 2 2h1v-7H3z" />
    </>,
  );
export const SearchIcon = ({ size = 16 }: P) =>
  svg(
    size,
    <>
      <circle cx="11" cy="11" r="7" />
      <path d="M21 21l-4.3-4.3" />
    </>,
  );
export const PlusIcon = ({ size = 16 }: P) => svg(size, <path d="M12 5v14M5 12h14" />);
export const FrameIcon = ({ size = 16 }: P) =>
  svg(size, <rect x="3" y="5" width="18" height="14" rx="2" strokeDasharray="3 2" />);
export const StickyIcon = ({ size = 16 }: P) =>
  svg(
    size,
    <>
      <path d="M4 4h16v11l-5 5H4z" />
      <path d="M15 20v-5h5" />
    </>,
  );
export const SparkIcon = ({ size = 16 }: P) =>
  svg(size, <path d="M12 3l1.8 5.2L19 10l-5.2 1.8L12 17l-1.8-5.2L5 10l5.2-1.8z" />);
export const BookIcon = ({ size = 16 }: P) =>
  svg(
    size,
    <>
      <path d="M4 19.5A2.5 2.5 0 0 1 6.5 17H20V3H6.5A2.5 2.5 0 0 0 4 5.5z" />
      <path d="M4 19.5A2.5 2.5 0 0 0 6.5 22H20v-5" />
    </>,
  );
export const CloseIcon = ({ size = 14 }: P) => svg(size, <path d="M6 6l12 12M18 6L6 18" />);
export const BackIcon = ({ size = 14 }: P) => svg(size, <path d="M15 6l-6 6 6 6" />);
export const FitIcon = ({ size = 16 }: P) =>
  svg(size, <path d="M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5" />);
export const LinkIcon = ({ size = 12 }: P) =>
  svg(
    size,
    <>
      <path d="M14 4h6v6" />
      <path d="M20 4L10 14" />
      <path d="M19 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V6a1 1 0 0 1 1-1h5" />
    </>,
  );
export const UndoIcon = ({ size = 16 }: P) =>
  svg(
    size,
    <>
      <path d="M9 14L4 9l5-5" />
      <path d="M4 9h11a5 5 0 0 1 0 10h-3" />
    </>,
  );
export const RedoIcon = ({ size = 16 }: P) =>
  svg(
    size,
    <>
      <path d="M15 14l5-5-5-5" />
      <path d="M20 9H9a5 5 0 0 0 0 10h3" />
    </>,
  );

/** Three bars that bounce while something plays. */
export const PlayingBars = () => (
  <span className="bars" aria-label="Playing">
    <i />
    <i />
    <i />
  </span>
);
