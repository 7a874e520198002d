import { useEffect, useState } from 'react';
import { artworkShown } from './art';

/** A small artwork image that falls back to a plain tile when the image is missing. */
export function Thumb({
  src,
  round,
  className = 'thumb',
}: {
  src?: string;
  round?: boolean;
  className?: string;
}) {
  const [failed, setFailed] = useState(false);
  useEffect(() => setFailed(false), [src]);
  const cls = `${className} ${round ? 'round' : ''}`;
  if (!src || failed) return <span className={cls} />;
  return (
    <img
      className={cls}
      src={src}
      alt=""
      draggable={false}
      loading="lazy"
      onLoad={() => artworkShown(src)}
      onError={() => setFailed(true)}
    />
  );
}
