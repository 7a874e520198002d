import { isPublicLink } from '../../core/messages';
import { usePage } from '../context';
import { LinkIcon } from '../icons';

/** A source link: the app opens it; the page never navigates. */
export function SourceLink({ url, children }: { url: string; children: React.ReactNode }) {
  const page = usePage();
  if (!isPublicLink(url)) return <span className="source-text">{children}</span>;
  return (
    <a
      className="source-link"
      href={url}
      title={url}
      onClick={(e) => {
        e.preventDefault();
        page.messenger.openExternalUrl(url);
      }}
    >
      {children} <LinkIcon />
    </a>
  );
}

export function hostOf(url: string): string {
  try {
    return new URL(url).hostname.replace(/^www\./, '');
  } catch {
    return '';
  }
}
