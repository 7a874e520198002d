import { memo, useEffect, useState } from 'react';
import { useStore } from '@xyflow/react';
import { GRID_SCALE_RANGE, gridHolds, gridLayer } from './grid';

/** How long the zoom holds still before the dots are painted crisp at it. */
const SETTLE_MS = 150;

/**
 * The board's dotted surface. A stock pattern background is drawn again on every frame of a pan,
 * which costs more than the cards themselves when the engine rasterises in software; this layer
 * is painted once per zoom and only moved (a compositor translate) while panning. While the wheel
 * zooms, the dots painted last are scaled with the board until they are too far off, and painted
 * again at the zoom once it holds still.
 */
export const DotGrid = memo(function DotGrid() {
  const [x, y, zoom] = useStore((s) => s.transform);
  const [painted, setPainted] = useState(zoom);
  const holds = gridHolds(zoom, painted);
  // Painted again at once when the scale would stray too far, in the same render.
  if (!holds && !Object.is(zoom, painted)) setPainted(zoom);
  useEffect(() => {
    if (Object.is(zoom, painted)) return;
    const settle = window.setTimeout(() => setPainted(zoom), SETTLE_MS);
    return () => window.clearTimeout(settle);
  }, [zoom, painted]);
  const layer = gridLayer(x, y, zoom, holds ? painted : zoom);
  // Large enough to cover the view at the least scale, a dot step beyond it on every side.
  const cover = `calc(${100 / GRID_SCALE_RANGE.least}% + ${3 * layer.step}px)`;
  return (
    <div
      className="dot-grid"
      aria-hidden="true"
      style={{
        left: 0,
        top: 0,
        width: cover,
        height: cover,
        backgroundSize: `${layer.step}px ${layer.step}px`,
        transformOrigin: '0 0',
        transform: `translate3d(${layer.x}px, ${layer.y}px, 0) scale(${layer.scale})`,
      }}
    />
  );
});
