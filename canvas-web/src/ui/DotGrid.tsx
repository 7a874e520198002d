import { memo, useLayoutEffect, useRef } from 'react';
import { Transform, useStoreApi } from '@xyflow/react';
import { GRID_SCALE_RANGE, gridHolds, gridLayer } from './grid';

/** How long the zoom holds still before the dots are painted crisp at it. */
const SETTLE_MS = 150;

/**
 * The board's dotted surface. A stock pattern background is drawn again on every frame of a pan,
 * which costs more than the cards themselves when the engine rasterises in software; this layer
 * is painted once per zoom and only moved (a compositor translate) while panning. While the wheel
 * zooms, the dots painted last are scaled with the board until they are too far off, and painted
 * again at the zoom once it holds still. The layer follows the view from the view's store
 * itself, not through a render: every frame of a pan moves it.
 */
export const DotGrid = memo(function DotGrid() {
  const store = useStoreApi();
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    let painted = store.getState().transform[2];
    let drawn = store.getState().transform;
    let zoomDrawn = Number.NaN;
    let step = 0;
    let settle = 0;
    const draw = ([x, y, zoom]: Transform) => {
      // Painted again at once when the scale would stray too far.
      if (!gridHolds(zoom, painted)) painted = zoom;
      const layer = gridLayer(x, y, zoom, painted);
      if (layer.step !== step) {
        step = layer.step;
        // Large enough to cover the view at the least scale, a dot step beyond it on every side.
        const cover = `calc(${100 / GRID_SCALE_RANGE.least}% + ${3 * step}px)`;
        el.style.width = cover;
        el.style.height = cover;
        el.style.backgroundSize = `${step}px ${step}px`;
      }
      el.style.transform = `translate3d(${layer.x}px, ${layer.y}px, 0) scale(${layer.scale})`;
      if (Object.is(zoom, zoomDrawn)) return;
      zoomDrawn = zoom;
      window.clearTimeout(settle);
      if (!Object.is(zoom, painted))
        settle = window.setTimeout(() => {
          painted = zoom;
          draw(drawn);
        }, SETTLE_MS);
    };
    draw(drawn);
    const unsubscribe = store.subscribe((s) => {
      if (s.transform === drawn) return;
      drawn = s.transform;
      draw(drawn);
    });
    return () => {
      unsubscribe();
      window.clearTimeout(settle);
    };
  }, [store]);
  return (
    <div
      ref={ref}
      className="dot-grid"
      aria-hidden="true"
      style={{ left: 0, top: 0, transformOrigin: '0 0' }}
    />
  );
});
