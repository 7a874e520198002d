import { createRoot } from 'react-dom/client';
import '@xyflow/react/dist/style.css';
import './ui/styles/base.css';
import './ui/styles/canvas.css';
import './ui/styles/panels.css';
import './ui/styles/map.css';
import './ui/styles/menu.css';
import { installBridge } from './core/bridge';
import { hostPost } from './core/messages';
import { PageController } from './core/page';
import { App } from './ui/App';
import { installKindGlyphs } from './ui/icons';
import { benchmarkAsked, installPerfHook } from './ui/perf';

// The renderer's size observers can take more than one round in a frame while a
// board settles; the engine reports that as an error although nothing is lost.
window.addEventListener('error', (e) => {
  if (typeof e.message === 'string' && e.message.startsWith('ResizeObserver loop')) {
    e.preventDefault();
    e.stopImmediatePropagation();
  }
});

const hasHost = () =>
  !!(window as { webkit?: { messageHandlers?: { lirn?: unknown } } }).webkit?.messageHandlers?.lirn;
const page = new PageController({ post: hostPost(window), nativeMenus: hasHost });

// Follow the theme on the root element so every surface picks its colours.
const applyTheme = () => {
  document.documentElement.dataset.theme = page.ui.get().theme;
};
applyTheme();
page.ui.subscribe(applyTheme);
installKindGlyphs(document);

// Music dropped on the canvas is the app's to handle (it adds the items through
// addMusicItem); anything that reaches the page must not make the view navigate
// away from the board. Text dropped into a field still lands there.
const isField = (t: EventTarget | null) =>
  t instanceof HTMLInputElement || t instanceof HTMLTextAreaElement;
window.addEventListener('dragover', (e) => {
  if (!isField(e.target)) e.preventDefault();
});
window.addEventListener('drop', (e) => {
  if (!isField(e.target)) e.preventDefault();
});

// Edits the app has not been told about go out before the page goes away.
window.addEventListener('pagehide', () => page.model.flush());

createRoot(document.getElementById('root')!).render(<App page={page} />);
// Only for the benchmark program, which asks for the hook before the page starts.
if (benchmarkAsked(window as never)) installPerfHook(window as never, page);
installBridge(window as never, page);
