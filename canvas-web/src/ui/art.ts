// Artwork addresses a card may show: web images and the app's own scheme.
// Custom schemes cannot be fetched in this engine, so artwork is only ever an <img>.

export function artworkSrc(artworkUrl: unknown, musicKitId: unknown): string | undefined {
  if (typeof artworkUrl === 'string' && /^(https?:|lirn-art:)/i.test(artworkUrl)) return artworkUrl;
  if (typeof musicKitId === 'string' && musicKitId) return `lirn-art://item/${encodeURIComponent(musicKitId)}`;
  return undefined;
}

export function formatDuration(seconds: unknown): string {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds) || seconds <= 0) return '';
  const s = Math.round(seconds);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const r = String(s % 60).padStart(2, '0');
  return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${r}` : `${m}:${r}`;
}
