// The lists whose last answer the page keeps. Each call offers the version of the
// answer kept for the same command and arguments; the native side answers that the
// list is unchanged since, or what changed since, or the whole list anew:
//   {"version":"v","records":[...]}                 a new answer, to be kept under "v"
//   {"version":"v","unchanged":true}                the answer kept under "v" stands
//   {"version":"v","since":"k","records":[0,{...}]} the answer kept under "k", changed:
//       a number is the place of one of its records, unchanged; an object a record
//       new or changed; a record whose place is not named is gone
//   [...]                                           a new answer with no version, kept by nobody
// The kept records are the page's own: every caller gets a copy of them, so a caller
// that changes its records or its array (the tasks are normalized in place) changes
// nobody else's. Copying records already parsed costs about a fifth of parsing them
// again, and the copies share the kept records' strings.
import { invokeParsed } from "./transport";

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
  records: readonly unknown[];
}

interface VersionedAnswer {
  version?: unknown;
  records?: unknown;
  unchanged?: unknown;
  since?: unknown;
}

const kept = new Map<string, Kept>();

const keyOf = (cmd: string, args: Record<string, unknown>) => `${cmd}\u0000${JSON.stringify(args)}`;

/** A copy of a value parsed from JSON (no cycles, nothing but plain objects and arrays). */
function copied<T>(value: T): T {
  if (typeof value !== "object" || value === null) return value;
  if (Array.isArray(value)) return value.map(copied) as T;
  // A spread defines every field on the copy, as the parse did, and copies a record's
  // fields in one step; assigned one by one, a "__proto__" field would become the
  // copy's prototype instead. The field then set is the copy's own.
  const copy = { ...value } as Record<string, unknown>;
  for (const field in copy) {
    const inner = copy[field];
    if (typeof inner === "object" && inner !== null) copy[field] = copied(inner);
  }
  return copy as T;
}

/** The kept records with the changes an answer names put in (see the top of this file). */
function changedRecords(cmd: string, changes: unknown[], base: readonly unknown[]): unknown[] {
  return changes.map((each) => {
    if (typeof each !== "number") return each;
    if (!Number.isInteger(each) || each < 0 || each >= base.length) throw `${cmd} answered a place its kept list does not have`;
    return base[each];
  });
}

/** Lists through the kept answer; resolves with the records, rejects with the list's error text. */
export async function listKeepingLast<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const key = keyOf(cmd, args);
  // The answer kept when this call was posted is the one its "unchanged" or its
  // changes refer to, whatever other calls of the same list keep meanwhile.
  const held = kept.get(key);
  const { value: parsed, size } = await invokeParsed(cmd, { ...args, unchangedSince: held?.version ?? "" });
  if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) {
    kept.delete(key);
    return parsed as T;
  }
  const answer = parsed as VersionedAnswer;
  if (answer.unchanged === true) {
    if (!held || answer.version !== held.version) throw `${cmd} answered unchanged since a list this page does not keep`;
    return copied(held.records) as T;
  }
  if (!("records" in answer)) throw `${cmd} answered without its records`;
  const records = answer.records;
  if (answer.since !== undefined) {
    if (!held || answer.since !== held.version) throw `${cmd} answered changes since a list this page does not keep`;
    if (!Array.isArray(records)) throw `${cmd} answered without its records`;
    if (typeof answer.version !== "string") throw `${cmd} answered changes without their version`;
    // The records new to the page are kept as parsed, and the caller gets copies of all.
    const changed = changedRecords(cmd, records, held.records);
    kept.set(key, { version: answer.version, records: changed });
    return copied(changed) as T;
  }
  if (typeof answer.version === "string" && Array.isArray(records) && size <= KEPT_TEXT_LIMIT) {
    kept.set(key, { version: answer.version, records: copied(records) });
  } else {
    kept.delete(key);
  }
  return records as T;
}
