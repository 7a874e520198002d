// Context menus: the page describes a menu, the app shows it natively and
// answers with finishMenu(id, index); the page then runs what that entry does.

import { CanvasMenuEntry, CanvasMenuRequest } from './messages';

export interface MenuItem {
  title: string;
  action?: () => void;
  children?: MenuItem[];
  disabled?: boolean;
}

export const SEPARATOR: MenuItem = { title: '' };

export class MenuRegistry {
  private nextId = 1;
  private pending = new Map<number, (() => void)[]>();

  constructor(
    private readonly show: (req: CanvasMenuRequest) => void,
    private readonly keep = 8,
  ) {}

  /** Describes the menu for the app; returns the request id. */
  open(x: number, y: number, above: boolean, items: MenuItem[]): number {
    const actions: (() => void)[] = [];
    const build = (list: MenuItem[]): CanvasMenuEntry[] =>
      list.map((item) => {
        if (item.title === '') return { title: '' };
        if (item.children) return { title: item.title, children: build(item.children) };
        if (!item.action || item.disabled) return { title: item.title };
        actions.push(item.action);
        return { title: item.title, index: actions.length - 1 };
      });
    // Drop separators that would lead, trail or double up once disabled entries are gone.
    const entries = tidy(build(items));
    const id = this.nextId++;
    this.pending.set(id, actions);
    // A menu that was never answered (the view went away) must not pile up.
    while (this.pending.size > this.keep)
      this.pending.delete(this.pending.keys().next().value as number);
    this.show({ id, x, y, above, entries });
    return id;
  }

  /** The app's answer; -1 (or any unknown index) means dismissed. */
  finish(id: unknown, selected: unknown): boolean {
    if (typeof id !== 'number') return false;
    const actions = this.pending.get(id);
    this.pending.delete(id);
    if (!actions || typeof selected !== 'number' || !Number.isInteger(selected)) return false;
    const action = actions[selected];
    if (!action) return false;
    action();
    return true;
  }
}

function tidy(entries: CanvasMenuEntry[]): CanvasMenuEntry[] {
  const out: CanvasMenuEntry[] = [];
  for (const e of entries) {
    if (e.title === '' && (out.length === 0 || out[out.length - 1].title === '')) continue;
    out.push(e.children ? { ...e, children: tidy(e.children) } : e);
  }
  while (out.length && out[out.length - 1].title === '') out.pop();
  return out;
}
