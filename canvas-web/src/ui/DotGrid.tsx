import { memo } from 'react';
import { useStore } from '@xyflow/react';
import { gridStep } from './grid';

/**
 * The board's dotted surface. A stock pattern background is drawn again on every frame of a pan,
 * which costs more than the cards themselves when the engine rasterises in software; this layer
 * is painted once per zoom step and only moved (a compositor translate) while panning.
 */
export const DotGrid = memo(function DotGrid() {
  const [x, y, zoom] = useStore((s) => s.transform);
  const step = gridStep(zoom);
  const mod = (v: number) => ((v % step) + step) % step;
  return (
    <div
      className="dot-grid"
      aria-hidden="true"
      style={{
        left: -step,
        top: -step,
        width: `calc(100% + ${2 * step}px)`,
        height: `calc(100% + ${2 * step}px)`,
        backgroundSize: `${step}px ${step}px`,
        transform: `translate3d(${mod(x)}px, ${mod(y)}px, 0)`,
      }}
    />
  );
});
