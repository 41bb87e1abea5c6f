import { listen } from "./commands";
import type { EventName, EventPayload } from "./eventTable";

/**
 * Registers a cross-window listener and returns a synchronous unsubscribe.
 * Unsubscribing before the registration resolved undoes it once it does;
 * registration failures only mean no live updates.
 */
export function subscribeCrossWindow<Name extends EventName>(event: Name, handler: (payload: EventPayload<Name>) => void): () => void {
  let active = true;
  let stop: (() => void) | null = null;
  listen(event, (payload) => {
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
