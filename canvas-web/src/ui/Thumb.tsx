import { useArtwork } from './art';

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
  const artwork = useArtwork(src);
  const cls = `${className} ${round ? 'round' : ''}`;
  if (!artwork.drawn) return <span className={cls} />;
  return (
    <img
      className={cls}
      src={src}
      alt=""
      draggable={false}
      loading="lazy"
      onLoad={artwork.onLoad}
      onError={artwork.onError}
    />
  );
}
