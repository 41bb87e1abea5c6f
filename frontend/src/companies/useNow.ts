// A clock for running figures that ticks only while its page is on screen.
import { useEffect, useState } from "react";
import { usePaneSize } from "../shell/paneSize";

export function useNow(intervalMs: number): number {
  const { visible } = usePaneSize();
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    if (!visible) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), intervalMs);
    return () => clearInterval(timer);
  }, [visible, intervalMs]);
  return now;
}
