// Work that can wait until the window has painted what just changed (a background
// job's pass over every task while the Tasks page draws its first rows) runs after
// the next frame: a timeout set in a frame's callback runs once that frame is painted.
// A hidden window paints nothing and runs it at once; one that draws no frame for
// another reason, after a second.
const UNPAINTED_WAIT_MS = 1000;

export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => {
    if (document.visibilityState === "hidden") return void setTimeout(resolve, 0);
    const fallback = setTimeout(resolve, UNPAINTED_WAIT_MS);
    if (typeof requestAnimationFrame !== "function") return;
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(fallback);
        resolve();
      }, 0),
    );
  });
}
