import { listen } from "./commands";

/**
 * Registers a cross-window listener and returns a synchronous unsubscribe.
 * Unsubscribing before the registration resolved undoes it once it does;
 * registration failures only mean no live updates.
 */
export function subscribeCrossWindow<T>(event: string, handler: (payload: T) => void): () => void {
  let active = true;
  let stop: (() => void) | null = null;
  listen<T>(event, (payload) => {
    if (active) handler(payload);
  }).then(
    (unlisten) => {
      if (active) stop = unlisten;
      else unlisten();
    },
    () => {},
  );
  return () => {
    active = false;
    stop?.();
    stop = null;
  };
}
