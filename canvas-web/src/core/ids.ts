// Ids for new nodes and edges. The page runs from an https base URL, a secure
// context, so randomUUID is there; the fallback keeps tests and odd hosts working.

export function newId(prefix: string): string {
  const c = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  const uuid =
    c?.randomUUID?.() ??
    `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}-${Math.random()
      .toString(36)
      .slice(2, 10)}`;
  return `${prefix}-${uuid}`;
}
