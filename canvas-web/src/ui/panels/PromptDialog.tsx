import { useEffect, useRef, useState } from 'react';
import { usePage, useUi } from '../context';

const TEXT = {
  curate: {
    title: 'Curate a board',
    hint: 'Describe the music: “late-night Detroit techno and its soul roots”',
    go: 'Curate',
  },
  scene: {
    title: 'Research a scene',
    hint: 'A scene, a place, a time: “Bristol trip-hop, 1991–1998”',
    go: 'Research',
  },
  rename: { title: 'Rename', hint: '', go: 'Rename' },
  label: { title: 'Label', hint: '', go: 'Save' },
  exportName: { title: 'Export as playlist', hint: 'Playlist name', go: 'Export' },
};

export function PromptDialog() {
  const page = usePage();
  const prompt = useUi((s) => s.prompt);
  const [text, setText] = useState('');
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    setText(prompt?.text ?? '');
    if (prompt) requestAnimationFrame(() => ref.current?.focus());
  }, [prompt]);
  if (!prompt) return null;
  const t = TEXT[prompt.kind];
  const close = () => page.ui.set({ prompt: null });
  const submit = () => {
    const v = text.trim();
    close();
    if (prompt.kind === 'curate') page.messenger.curateFromSearch(v);
    else if (prompt.kind === 'scene') page.messenger.promptAIPopulate(v);
    else if (prompt.kind === 'exportName' && v)
      page.messenger.exportPlaylist(
        v,
        page.selectedCards().filter((c) => c.kind !== 'note'),
      );
    else if (prompt.kind === 'rename' && prompt.targetId && v)
      page.updateData(prompt.targetId, { title: v });
  };
  return (
    <div className="scrim" onMouseDown={close}>
      <form
        className="dialog"
        onMouseDown={(e) => e.stopPropagation()}
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <h2>{t.title}</h2>
        <input
          ref={ref}
          value={text}
          placeholder={t.hint}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            e.stopPropagation();
            if (e.key === 'Escape') close();
          }}
        />
        <div className="row end">
          <button type="button" onClick={close}>
            Cancel
          </button>
          <button
            type="submit"
            className="primary"
            disabled={!text.trim() && prompt.kind !== 'scene'}
          >
            {t.go}
          </button>
        </div>
      </form>
    </div>
  );
}
