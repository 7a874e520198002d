// The one rule for cutting and counting shown text: whole characters as a reader sees them
// (grapheme clusters), so a cut never leaves half a flag, an emoji without its skin tone or a
// letter without its accent. Half a surrogate pair would also make the app refuse the text.

const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

/** The number of characters a reader sees in the text. */
export function characterCount(text: string): number {
  let count = 0;
  const segments = graphemes.segment(text)[Symbol.iterator]();
  while (!segments.next().done) count++;
  return count;
}

/** The characters a reader sees, in order. */
export function characters(text: string): string[] {
  return Array.from(graphemes.segment(text), (s) => s.segment);
}

/** The first n characters a reader sees (the whole text when it is shorter). */
export function firstCharacters(text: string, n: number): string {
  if (n <= 0) return '';
  let taken = 0;
  for (const { index } of graphemes.segment(text)) {
    if (taken === n) return text.slice(0, index);
    taken++;
  }
  return text;
}

/** The text whole up to `longest` characters, else its first `kept` characters and "…". */
export function shortened(text: string, longest: number, kept: number): string {
  return characterCount(text) > longest ? firstCharacters(text, kept) + '…' : text;
}
