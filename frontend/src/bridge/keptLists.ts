// The lists whose last answer the page keeps. Each call offers the version of the
// answer kept for the same command and arguments; when the native side finds the
// list unchanged since, it answers so in a few bytes, and the kept text is parsed
// again instead of the whole list being built, sent and parsed anew. Every caller
// still gets an array of its own: the kept text, never a kept array, is what is
// shared, so a caller that changes its array changes nobody else's.
//   {"version":"v","records":[...]}   a new answer, to be kept under "v"
//   {"version":"v","unchanged":true}  the answer kept under "v" stands
//   [...]                             a new answer with no version, kept by nobody
import { invokeText } from "./transport";

/** The lists of the native command table that answer "unchanged" (the bridge contract checks the set). */
export const UNCHANGED_LISTS: ReadonlySet<string> = new Set([
  "automations_list",
  "categories_list",
  "conversations_list",
  "flashcard_cards_list",
  "flashcard_decks_list",
  "flashcard_folders_list",
  "folder_dates_list",
  "folder_expenses_list",
  "folder_items_list",
  "folder_links_list",
  "folders_list",
  "habits_list",
  "note_folders_list",
  "notifications_list",
  "task_overlays_list",
  "tasks_list",
  "zones_list",
]);

/** A longer answer is not kept: the memory it holds would cost more than its parse saves. */
export const KEPT_TEXT_LIMIT = 8 * 1024 * 1024;

interface Kept {
  version: string;
  text: string;
}

interface VersionedAnswer {
  version?: unknown;
  records?: unknown;
  unchanged?: unknown;
}

const kept = new Map<string, Kept>();

const keyOf = (cmd: string, args: Record<string, unknown>) => `${cmd}\u0000${JSON.stringify(args)}`;

/** Lists through the kept answer; resolves with the records, rejects with the list's error text. */
export async function listKeepingLast<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const key = keyOf(cmd, args);
  // The answer kept when this call was posted is the one its "unchanged" refers to,
  // whatever other calls of the same list keep meanwhile.
  const held = kept.get(key);
  const text = await invokeText(cmd, { ...args, unchangedSince: held?.version ?? "" });
  const parsed = JSON.parse(text) as unknown;
  if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) {
    kept.delete(key);
    return parsed as T;
  }
  const answer = parsed as VersionedAnswer;
  if (answer.unchanged === true) {
    if (!held || answer.version !== held.version) throw `${cmd} answered unchanged since a list this page does not keep`;
    return (JSON.parse(held.text) as VersionedAnswer).records as T;
  }
  if (!("records" in answer)) throw `${cmd} answered without its records`;
  if (typeof answer.version === "string" && text.length <= KEPT_TEXT_LIMIT) {
    kept.set(key, { version: answer.version, text });
  } else {
    kept.delete(key);
  }
  return answer.records as T;
}
