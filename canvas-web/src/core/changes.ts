// What a batch of the view's node changes means for the board: an edit or only a view
// change, and whether it opens an undo step.

export interface NodeChangeLike {
  type: string;
  dragging?: boolean;
  resizing?: boolean;
}

export function classifyNodeChanges(changes: readonly NodeChangeLike[]): {
  edit: boolean;
  record: boolean;
} {
  let edit = false;
  let record = true;
  for (const c of changes) {
    // A drag's last move (dragging false) arrives inside the drag's gesture, which holds its
    // one undo step; outside a gesture such a move is the arrow keys', each press a step.
    if (c.type === 'position') edit = true;
    else if (c.type === 'dimensions') {
      // Sizes the view measures are no edit. The size a resize ends at arrives after the
      // gesture has ended: it belongs to the gesture's undo step, not to one of its own.
      if (c.resizing !== undefined) edit = true;
      if (c.resizing === false) record = false;
    } else if (c.type === 'add' || c.type === 'replace' || c.type === 'remove') edit = true;
  }
  return { edit, record };
}

/** Each item's place in its list, kept beside the list. */
const placesByList = new WeakMap<readonly { id: string }[], Map<string, number>>();

/**
 * The last list `applyInPlace` made, the list it was made from and the places it replaced. One
 * only: kept beside each list, every list would keep the one before it, and so on back.
 */
let lastReplaced: { items: readonly unknown[]; from: readonly unknown[]; at: number[] } | null =
  null;

/**
 * The places where `items` holds other records than `from`, when `items` is the last list
 * `applyInPlace` made and it was made from `from` (everywhere else it holds the same ones);
 * null when that is not known. Who compares a drag frame's list with the last one looks at
 * those alone, not at the whole board.
 */
export function replacedPlaces<T>(
  items: readonly T[],
  from: readonly T[],
): readonly number[] | null {
  const r = lastReplaced;
  return r && r.items === items && r.from === from ? r.at : null;
}

function placesOf(items: readonly { id: string }[]): Map<string, number> {
  let places = placesByList.get(items);
  if (!places) {
    places = new Map();
    for (let i = 0; i < items.length; i++) places.set(items[i].id, i);
    placesByList.set(items, places);
  }
  return places;
}

/**
 * The list after changes that only alter items already in it (a drag frame moves a card or
 * two), worked out by applying each item's changes to that item alone: the rest is copied as it
 * is, without looking at it, and the places of the items carry over to the new list. Null when
 * a change adds, removes or replaces an item, or names one not in the list: `apply` takes the
 * whole list then.
 */
export function applyInPlace<T extends { id: string }, C extends { type: string }>(
  changes: readonly C[],
  items: readonly T[],
  apply: (changes: C[], items: T[]) => T[],
): T[] | null {
  const places = placesOf(items);
  const byPlace = new Map<number, C[]>();
  for (const c of changes) {
    if (c.type === 'add' || c.type === 'remove' || c.type === 'replace') return null;
    const at = places.get((c as { id?: string }).id ?? '');
    if (at === undefined) return null;
    const list = byPlace.get(at);
    if (list) list.push(c);
    else byPlace.set(at, [c]);
  }
  const next = items.slice();
  for (const [at, list] of byPlace) {
    const [item] = apply(list, [items[at]]);
    if (!item || item.id !== items[at].id) return null;
    next[at] = item;
  }
  placesByList.set(next, places);
  lastReplaced = { items: next, from: items, at: [...byPlace.keys()] };
  return next;
}
