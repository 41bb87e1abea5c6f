// What the last calls that needed the server said about it: whether it could be
// reached, and which records were stored here but not yet pushed. Read from the
// results as they come, so the window learns of a lost server mid-session, not
// only when it starts.
import { isOffline } from "./errors";

export interface SyncStatus {
  /** False after a call failed to reach the server, true after one reached it; null before either. */
  reachable: boolean | null;
  /** Ids of records stored on this device whose push is still to happen. */
  waiting: ReadonlySet<string>;
}

let current: SyncStatus = { reachable: null, waiting: new Set() };
const listeners = new Set<() => void>();

function update(next: SyncStatus): void {
  if (next.reachable === current.reachable && next.waiting === current.waiting) return;
  current = next;
  for (const listener of [...listeners]) listener();
}

export const syncStatus = {
  get: (): SyncStatus => current,
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
};

function withWaiting(id: string, waiting: boolean): ReadonlySet<string> {
  if (current.waiting.has(id) === waiting) return current.waiting;
  const next = new Set(current.waiting);
  if (waiting) next.add(id);
  else next.delete(id);
  return next;
}

/** Commands whose success means the server answered. */
const SERVER_COMMANDS = new Set(["backend_me", "backend_auth_login", "backend_auth_register"]);

/** Takes in one command's outcome: `error` when it failed, else its result. */
export function noteCommandOutcome(
  command: string,
  args: Record<string, unknown>,
  outcome: { result: unknown } | { error: unknown },
): void {
  if ("error" in outcome) {
    if (isOffline(outcome.error)) update({ ...current, reachable: false });
    return;
  }
  if (command === "note_save") {
    const id = (args.note as { id?: unknown } | undefined)?.id;
    const status = (outcome.result as { status?: unknown } | null)?.status;
    if (typeof id !== "string") return;
    const pushed = status !== "savedLocally";
    update({ reachable: pushed ? true : current.reachable, waiting: withWaiting(id, !pushed) });
  } else if (SERVER_COMMANDS.has(command)) {
    update({ ...current, reachable: true });
  }
}
