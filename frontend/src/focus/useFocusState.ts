// The focus client's state as a hook, for every view that shows whether a session runs.
import { useEffect, useState } from "react";
import { orFallback } from "../bridge/commands";
import { getFocusState, watchFocusState, type FocusState } from "./focusApi";

/** The focus client's state, followed as sessions start, pause and end. */
export function useFocusState(): FocusState | null {
  const [state, setState] = useState<FocusState | null>(null);
  useEffect(() => {
    let heard = false;
    const stop = watchFocusState((next) => {
      heard = true;
      setState(next);
    });
    void orFallback(getFocusState(), "read focus state", null).then((first) => {
      if (!heard && first) setState(first);
    });
    return stop;
  }, []);
  return state;
}
