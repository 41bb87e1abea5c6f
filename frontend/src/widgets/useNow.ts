// The one clock of running figures: it ticks on whole intervals while its pane is
// shown, and at once when the window comes back; a hidden pane's clock stands still.
import { useEffect, useState } from "react";
import { usePaneSize } from "../frame/paneSize";

const MINUTE = 60_000;

export function useNow(intervalMs = MINUTE): number {
  const { visible } = usePaneSize();
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    if (!visible) return;
    const tick = () => setNow(Date.now());
    tick();
    let interval: ReturnType<typeof setInterval> | undefined;
    const first = setTimeout(
      () => {
        tick();
        interval = setInterval(tick, intervalMs);
      },
      intervalMs - (Date.now() % intervalMs),
    );
    const onVisible = () => {
      if (document.visibilityState === "visible") tick();
    };
    window.addEventListener("focus", tick);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      clearTimeout(first);
      if (interval) clearInterval(interval);
      window.removeEventListener("focus", tick);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [visible, intervalMs]);
  return now;
}
