// What the last calls that needed the server said about it: whether it could be
// reached, and which records were stored here but not yet pushed. Read from the
// results as they come, so the window learns of a lost server mid-session, not
// only when it starts.
import { isOffline } from "./errors";

export interface SyncStatus {
  /** False after a call failed to reach the server, true after one reached it; null before either. */
  reachable: boolean | null;
  /** What holds changes stored on this device and still to be pushed: collections, and notes by id. */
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

function withWaiting(key: string, waiting: boolean): ReadonlySet<string> {
  if (current.waiting.has(key) === waiting) return current.waiting;
  const next = new Set(current.waiting);
  if (waiting) next.add(key);
  else next.delete(key);
  return next;
}

/** Commands whose success means the server answered. */
const SERVER_COMMANDS = new Set(["backend_me", "backend_auth_login", "backend_auth_register"]);

/**
 * The saves of synced collections whose reply tells how many of the
 * collection's changes wait (every finance edit saves the one finance
 * document); a note's save tells of its own note only.
 */
const isCollectionSave = (command: string) =>
  command !== "note_save" && (/_save$/.test(command) || /^finance_(replace|\w+_delete)$/.test(command));

/** The collection a save's waiting changes are counted under. */
const collectionKey = (command: string) => (command.startsWith("finance_") ? "finance" : command.replace(/_save$/, ""));

/** A synced save's reply: whether its record reached the server and how many of its collection's changes still wait. */
function saveReply(result: unknown): { status: string; waiting?: number } | null {
  const reply = result as { status?: unknown; waiting?: unknown } | null;
  if (typeof reply?.status !== "string") return null;
  return { status: reply.status, waiting: typeof reply.waiting === "number" ? reply.waiting : undefined };
}

/** Takes in one command's outcome: `error` when it failed, else its result. */
export function noteCommandOutcome(
  command: string,
  args: Record<string, unknown>,
  outcome: { result: unknown } | { error: unknown },
): void {
  if ("error" in outcome) {
    if (!isOffline(outcome.error)) return;
    // A collection's save that could not reach the server is kept here and queued for the next push.
    const waiting = isCollectionSave(command) ? withWaiting(collectionKey(command), true) : current.waiting;
    update({ reachable: false, waiting });
    return;
  }
  const reply = saveReply(outcome.result);
  if (command === "note_save" && reply) {
    const id = (args.note as { id?: unknown } | undefined)?.id;
    if (typeof id !== "string") return;
    const pushed = reply.status !== "savedLocally";
    update({ reachable: pushed ? true : current.reachable, waiting: withWaiting(`note:${id}`, !pushed) });
  } else if (isCollectionSave(command) && reply?.waiting !== undefined) {
    update({ ...current, waiting: withWaiting(collectionKey(command), reply.waiting > 0) });
  } else if (SERVER_COMMANDS.has(command)) {
    update({ ...current, reachable: true });
  }
}
