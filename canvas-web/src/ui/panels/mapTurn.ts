// The sonic map while it turns: its points drawn on one canvas, farthest first, instead of
// moving a thousand buttons on every frame (each move restyles and repaints them all, which a
// software-drawn page cannot do sixty times a second). At rest the buttons are shown again.

export interface TurningPoint {
  /** The centre of the point's button, in the field's pixels. */
  x: number;
  y: number;
  depth: number;
  image: HTMLImageElement | null;
}

/** Artwork edge at full size, and how far its centre sits above the button's (the title is below). */
const ART = 40;
const ART_RAISE = 8;

export function drawTurning(
  canvas: HTMLCanvasElement,
  points: TurningPoint[],
  width: number,
  height: number,
  tile: string,
): void {
  const ratio = window.devicePixelRatio || 1;
  const w = Math.round(width * ratio);
  const h = Math.round(height * ratio);
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
  }
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.clearRect(0, 0, width, height);
  const order = [...points].sort((a, b) => a.depth - b.depth);
  for (const p of order) {
    const scale = 0.8 + 0.2 * p.depth;
    const s = ART * scale;
    const x = p.x - s / 2;
    const y = p.y - ART_RAISE * scale - s / 2;
    ctx.globalAlpha = 0.4 + 0.6 * p.depth;
    if (p.image && p.image.complete && p.image.naturalWidth > 0) ctx.drawImage(p.image, x, y, s, s);
    else {
      ctx.fillStyle = tile;
      ctx.fillRect(x, y, s, s);
    }
  }
  ctx.globalAlpha = 1;
}

/** Clears the canvas when the map comes to rest. */
export function clearTurning(canvas: HTMLCanvasElement): void {
  canvas.getContext('2d')?.clearRect(0, 0, canvas.width, canvas.height);
}
