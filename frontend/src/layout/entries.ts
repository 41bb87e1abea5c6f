import type { Entry, Tab } from "./model";
import { nextTabId } from "./ids";

/** Drops context keys without a value and an empty context altogether. */
export function cleanEntry(entry: Entry): Entry {
  const result: Entry = { page: entry.page };
  if (entry.seed !== undefined) result.seed = entry.seed;
  if (entry.title !== undefined) result.title = entry.title;
  const context = Object.entries(entry.context ?? {}).filter(([, value]) => value !== undefined && value !== null);
  if (context.length > 0) result.context = Object.fromEntries(context) as Record<string, string>;
  return result;
}

/** Same page, same seed and the same context values. */
export function entriesEqual(a: Entry, b: Entry): boolean {
  if (a.page !== b.page || a.seed !== b.seed) return false;
  const ac = a.context ?? {};
  const bc = b.context ?? {};
  const keys = new Set([...Object.keys(ac), ...Object.keys(bc)]);
  for (const key of keys) if (ac[key] !== bc[key]) return false;
  return true;
}

export const todayEntry = (): Entry => ({ page: "today" });
export const blankEntry = (): Entry => ({ page: "blank" });

export function makeTab(entry: Entry): Tab {
  return { id: nextTabId(), history: [cleanEntry(entry)], index: 0 };
}

export function currentEntry(tab: Tab): Entry {
  return tab.history[Math.min(Math.max(tab.index, 0), tab.history.length - 1)];
}

export const isBlankTab = (tab: Tab) => currentEntry(tab).page === "blank";
