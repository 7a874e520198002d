import { CanvasMenuEntry } from '../../core/messages';
import { usePage, useUi } from '../context';

/** The context menu as the page draws it when there is no app to draw it (a plain browser). */
export function PageMenu() {
  const page = usePage();
  const menu = useUi((s) => s.menu);
  if (!menu) return null;
  const close = (index: number) => {
    page.ui.set({ menu: null });
    page.menus.finish(menu.id, index);
  };
  const list = (entries: CanvasMenuEntry[]) => (
    <ul>
      {entries.map((e, i) =>
        e.title === '' ? (
          <li key={i} className="menu-sep" />
        ) : (
          <li
            key={i}
            className={e.index === undefined && !e.children ? 'off' : ''}
            onClick={(ev) => {
              ev.stopPropagation();
              if (e.index !== undefined && !e.children) close(e.index);
            }}
          >
            {e.title}
            {e.children && (
              <>
                {' ›'}
                {list(e.children)}
              </>
            )}
          </li>
        ),
      )}
    </ul>
  );
  return (
    <div
      className="menu-scrim"
      onMouseDown={() => close(-1)}
      onContextMenu={(e) => {
        e.preventDefault();
        close(-1);
      }}
    >
      <div
        className="page-menu"
        style={{
          left: menu.x,
          top: menu.y,
          transform: menu.above ? 'translateY(-100%)' : undefined,
        }}
        onMouseDown={(e) => e.stopPropagation()}
      >
        {list(menu.entries)}
      </div>
    </div>
  );
}
