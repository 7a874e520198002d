// A grid of square cells over the board, to find what lies near a box without looking at
// everything.

const CELL = 96;

/** A cell's key; cells far enough apart to share one only cost an extra comparison. */
const cellKey = (i: number, j: number) => i * 100_003 + j;

/** Things with a box (left, top, right, bottom) found by the cells they touch. */
export class Cells<T> {
  private readonly cells = new Map<number, T[]>();

  add(x0: number, y0: number, x1: number, y1: number, item: T): void {
    this.each(x0, y0, x1, y1, (key) => {
      const list = this.cells.get(key);
      if (list) list.push(item);
      else this.cells.set(key, [item]);
    });
  }

  remove(x0: number, y0: number, x1: number, y1: number, item: T): void {
    this.each(x0, y0, x1, y1, (key) => {
      const list = this.cells.get(key);
      const at = list ? list.indexOf(item) : -1;
      if (at < 0) return;
      if (list!.length === 1) this.cells.delete(key);
      else list!.splice(at, 1);
    });
  }

  /** Calls fn with every item of every cell the box touches (an item once per cell); stops on true. */
  some(x0: number, y0: number, x1: number, y1: number, fn: (item: T) => boolean): boolean {
    const i1 = Math.floor(x1 / CELL);
    const j0 = Math.floor(y0 / CELL);
    const j1 = Math.floor(y1 / CELL);
    for (let i = Math.floor(x0 / CELL); i <= i1; i++)
      for (let j = j0; j <= j1; j++) {
        const list = this.cells.get(cellKey(i, j));
        if (list) for (const item of list) if (fn(item)) return true;
      }
    return false;
  }

  private each(x0: number, y0: number, x1: number, y1: number, fn: (key: number) => void): void {
    const i1 = Math.floor(x1 / CELL);
    const j0 = Math.floor(y0 / CELL);
    const j1 = Math.floor(y1 / CELL);
    for (let i = Math.floor(x0 / CELL); i <= i1; i++)
      for (let j = j0; j <= j1; j++) fn(cellKey(i, j));
  }
}
