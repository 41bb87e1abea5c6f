// Work that can wait until the window has painted what just changed (a background
// job's pass over every task while the Tasks page draws its first rows) runs after
// the next frame: a timeout set in a frame's callback runs once that frame is painted.
// A hidden window paints nothing and runs it at once; one that draws no frame for
// another reason, after a second.
const UNPAINTED_WAIT_MS = 1000;

/**
 * Resolves once the next frame has painted, with how long that frame took from its start
 * to the end of its paint: 0 when the window painted nothing (hidden, or no frame in time).
 */
export function afterNextPaintTimed(): Promise<number> {
  return new Promise((resolve) => {
    if (document.visibilityState === "hidden") return void setTimeout(() => resolve(0), 0);
    const fallback = setTimeout(() => resolve(0), UNPAINTED_WAIT_MS);
    if (typeof requestAnimationFrame !== "function") return;
    requestAnimationFrame((frameStart) =>
      setTimeout(() => {
        clearTimeout(fallback);
        resolve(Math.max(0, performance.now() - frameStart));
      }, 0),
    );
  });
}

export function afterNextPaint(): Promise<void> {
  return afterNextPaintTimed().then(() => undefined);
}
