// The one clock of running figures: it ticks on whole intervals while its pane is
// shown, and at once when the window comes back; a hidden pane's clock stands still.
// Coming back within the interval the clock already shows changes nothing: a new
// value would only make every figure of it compute again (the Tasks page's, over the
// whole collection, as its page is first shown and the window first focused).
import { useEffect, useState } from "react";
import { usePaneSize } from "../frame/paneSize";

const MINUTE = 60_000;

export function useNow(intervalMs = MINUTE): number {
  const { visible } = usePaneSize();
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    if (!visible) return;
    const tick = () => setNow(Date.now());
    const catchUp = () => setNow((shown) => (Math.floor(shown / intervalMs) === Math.floor(Date.now() / intervalMs) ? shown : Date.now()));
    catchUp();
    let interval: ReturnType<typeof setInterval> | undefined;
    const first = setTimeout(
      () => {
        tick();
        interval = setInterval(tick, intervalMs);
      },
      intervalMs - (Date.now() % intervalMs),
    );
    const onVisible = () => {
      if (document.visibilityState === "visible") catchUp();
    };
    window.addEventListener("focus", catchUp);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      clearTimeout(first);
      if (interval) clearInterval(interval);
      window.removeEventListener("focus", catchUp);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [visible, intervalMs]);
  return now;
}
