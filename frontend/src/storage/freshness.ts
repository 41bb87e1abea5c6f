import { useCallback, useRef } from "react";

/** Remembers when a view last loaded, so focus changes in quick succession do not reload again. */
export function useFreshness(windowMs = 10_000) {
  const last = useRef<number | null>(null);
  const markFresh = useCallback(() => {
    last.current = Date.now();
  }, []);
  const isStale = useCallback(() => last.current === null || Date.now() - last.current >= windowMs, [windowMs]);
  return { markFresh, isStale };
}
