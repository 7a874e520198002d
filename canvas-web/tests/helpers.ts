import { Clock, Timers } from '../src/core/timing';
import { Envelope } from '../src/core/messages';
import { PageController } from '../src/core/page';

/** Timers the test advances by hand: all at once, or by a span of time. */
export class ManualTimers implements Timers {
  private queue = new Map<number, { fn: () => void; due: number }>();
  private next = 1;
  private now = 0;
  set(fn: () => void, ms: number): unknown {
    const id = this.next++;
    this.queue.set(id, { fn, due: this.now + ms });
    return id;
  }
  clear(h: unknown): void {
    this.queue.delete(h as number);
  }
  runAll(): void {
    const fns = [...this.queue.values()];
    this.queue.clear();
    fns.forEach((t) => t.fn());
  }
  /** Lets `ms` pass, running the timers that come due meanwhile. */
  advance(ms: number): void {
    this.now += ms;
    for (const [id, t] of [...this.queue]) if (t.due <= this.now && this.queue.delete(id)) t.fn();
  }
  get pending(): number {
    return this.queue.size;
  }
}

export function makePage(clock?: Clock) {
  const posted: Envelope[] = [];
  const timers = new ManualTimers();
  const page = new PageController({
    post: (m) => posted.push(JSON.parse(JSON.stringify(m))),
    timers,
    clock,
  });
  const ofType = (t: string) => posted.filter((m) => m.type === t);
  return { page, posted, timers, ofType };
}

export const BOARD_A = '11111111-1111-4111-8111-111111111111';
export const BOARD_B = '22222222-2222-4222-8222-222222222222';

export function doc(
  nodes: unknown[],
  edges: unknown[] = [],
  extra: Record<string, unknown> = {},
): string {
  return JSON.stringify({ version: 'reactflow-1', nodes, edges, ...extra });
}

export function music(id: string, title: string, extra: Record<string, unknown> = {}) {
  return {
    id,
    type: 'music',
    position: { x: 0, y: 0 },
    width: 248,
    height: 88,
    data: { kind: 'song', title, subtitle: 'Artist', musicKitId: `mk-${id}`, ...extra },
  };
}
