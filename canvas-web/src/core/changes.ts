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
    if (c.type === 'position') {
      edit = true;
      if (c.dragging === false) record = false;
    } else if (c.type === 'dimensions') {
      // Sizes the view measures are no edit. The size a resize ends at arrives after the
      // gesture has ended: it belongs to the gesture's undo step, not to one of its own.
      if (c.resizing !== undefined) edit = true;
      if (c.resizing === false) record = false;
    } else if (c.type === 'add' || c.type === 'replace' || c.type === 'remove') edit = true;
  }
  return { edit, record };
}
