// Time as the page's logic sees it. Timers and the clock come in from outside, so a test
// can run the timers by hand and give the clock a fixed date.

export interface Timers {
  set(fn: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

export const realTimers: Timers = {
  set: (fn, ms) => setTimeout(fn, ms),
  clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

export interface Clock {
  now(): Date;
}

export const systemClock: Clock = { now: () => new Date() };
