// The sonic map's three dimensions on a flat screen: the points are fitted into the unit ball
// (so turning them never carries one off the field), turned by a yaw and a pitch, and seen
// from the front; depth says how near the viewer a point is, for the depth cue.

export interface MapPoint3 {
  x: number;
  y: number;
  z: number;
}

export interface Projected {
  /** Across and up the field, each from -1 to 1. */
  x: number;
  y: number;
  /** From 0 (farthest back) to 1 (nearest). */
  depth: number;
}

/** Centres the coordinates on the middle of their range and scales them into the unit ball. */
export function fitIntoBall(coords: readonly (readonly number[])[]): MapPoint3[] {
  if (coords.length === 0) return [];
  const mid = [0, 1, 2].map((k) => {
    let lo = Infinity;
    let hi = -Infinity;
    for (const c of coords) {
      const v = c[k] ?? 0;
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
    return (lo + hi) / 2;
  });
  const centred = coords.map((c) => ({
    x: (c[0] ?? 0) - mid[0],
    y: (c[1] ?? 0) - mid[1],
    z: (c[2] ?? 0) - mid[2],
  }));
  let r = 0;
  for (const p of centred) r = Math.max(r, Math.hypot(p.x, p.y, p.z));
  return r > 0 ? centred.map((p) => ({ x: p.x / r, y: p.y / r, z: p.z / r })) : centred;
}

/** A point turned by yaw (about the vertical axis) and then pitch (about the horizontal one). */
export function project(p: MapPoint3, yaw: number, pitch: number): Projected {
  const cy = Math.cos(yaw);
  const sy = Math.sin(yaw);
  const x = p.x * cy + p.z * sy;
  const z1 = -p.x * sy + p.z * cy;
  const cp = Math.cos(pitch);
  const sp = Math.sin(pitch);
  const y = p.y * cp - z1 * sp;
  const z = p.y * sp + z1 * cp;
  return { x, y, depth: (z + 1) / 2 };
}

/** How far the map may tip forward or back: past a quarter turn it would read upside down. */
export const MAX_PITCH = 1.2;
