// The first screen of the Tasks page's default view (the inbox, unfiltered, due first):
// its lists with their steps and its first rows, as the page last drew them from a whole
// list. The native side keeps it from one run to the next beside the tasks' change
// counter, and answers it at a start only while no write of the tasks' rows has happened
// since; the page then draws those rows while its whole list is still being loaded and
// merged. Rows drawn from it are only shown: the page holds them inert until its list has
// come, and from then on draws from the list alone.
import { invoke } from "../bridge/commands";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import { afterNextPaint } from "../frame/afterPaint";
import { normalizeTask, type Task } from "./taskRecord";
import type { GroupedWindow, ListEntry } from "./taskWindows";

export interface FirstScreen {
  lists: ListEntry[];
  rows: Task[];
  counts: ScreenCounts;
}

/**
 * What the page's tabs count of the whole collection when the screen was kept: its lists, and
 * its overdue tasks, which are the same from `from` till `until` (null: for ever) while the
 * tasks are unchanged (overdueStandsUntil).
 */
export interface ScreenCounts {
  lists: number;
  overdue: number;
  from: number;
  until: number | null;
}

/** The tabs' counts at `now`: the overdue one only while it is known to stand, else null. */
export function countsAt(screen: FirstScreen, now: number): { lists: number; overdue: number | null } {
  const { lists, overdue, from, until } = screen.counts;
  return { lists, overdue: from <= now && (until === null || now <= until) ? overdue : null };
}

/** The form of the kept screen this page writes and reads; any other is not read. */
const FORM = 1;

/**
 * The top of the inbox's grouped window within `rowBudget` drawn rows: its lists, each
 * whole (a list is drawn with all its steps), then its first rows. Null when there is
 * nothing to draw, or when a shared task is among them: a shared task is drawn with the
 * user's own overlay, which is not kept with the screen.
 */
export function firstScreenOf(grouped: GroupedWindow, rowBudget: number, counts: ScreenCounts): FirstScreen | null {
  const lists: ListEntry[] = [];
  let drawn = 0;
  for (const entry of grouped.lists) {
    if (drawn >= rowBudget) break;
    lists.push(entry);
    drawn += 1 + entry.steps.length;
  }
  const rows = lists.length === grouped.lists.length ? grouped.rows.slice(0, Math.max(0, rowBudget - drawn)) : [];
  if (lists.length === 0 && rows.length === 0) return null;
  const shared = (task: Task) => task.share !== undefined;
  if (rows.some(shared) || lists.some((entry) => shared(entry.task) || entry.steps.some(shared))) return null;
  return { lists, rows, counts };
}

const isCount = (value: unknown): value is number => typeof value === "number" && Number.isInteger(value) && value >= 0;
const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

function readEntry(value: unknown): ListEntry | null {
  if (!isObject(value) || !isObject(value.task) || !Array.isArray(value.steps) || !isObject(value.progress)) return null;
  const { done, total } = value.progress;
  if (!isCount(done) || !isCount(total) || !isCount(value.openInScope)) return null;
  if (typeof value.borrowed !== "boolean" || typeof value.complete !== "boolean") return null;
  if (!value.steps.every(isObject)) return null;
  return {
    task: normalizeTask(value.task),
    steps: value.steps.map(normalizeTask),
    progress: { done, total },
    openInScope: value.openInScope,
    borrowed: value.borrowed,
    complete: value.complete,
  };
}

const isInstant = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

function readCounts(value: unknown): ScreenCounts | null {
  if (!isObject(value) || !isCount(value.lists) || !isCount(value.overdue) || !isInstant(value.from)) return null;
  if (value.until !== null && !isInstant(value.until)) return null;
  return { lists: value.lists, overdue: value.overdue, from: value.from, until: value.until };
}

/** A kept screen read back strictly: null for anything but a screen of this page's form. */
export function readFirstScreen(value: unknown): FirstScreen | null {
  if (!isObject(value) || value.form !== FORM || !Array.isArray(value.lists) || !Array.isArray(value.rows)) return null;
  if (!value.rows.every(isObject)) return null;
  const lists = value.lists.map(readEntry);
  const counts = readCounts(value.counts);
  if (lists.some((entry) => entry === null) || !counts) return null;
  const screen = { lists: lists as ListEntry[], rows: value.rows.map(normalizeTask), counts };
  return screen.lists.length > 0 || screen.rows.length > 0 ? screen : null;
}

/**
 * Hands the screen to the native side; resolves with whether it was kept. It is not while
 * the tasks' exchange with the server may still write rows this window has not been given.
 */
export async function keepFirstScreen(screen: FirstScreen): Promise<boolean> {
  const offered = lastKnown && sameButTheMoment(lastKnown, screen) ? lastKnown : screen;
  const kept = (await invoke("tasks_first_screen_keep", { screen: { form: FORM, ...offered } })) === true;
  if (kept) lastKnown = offered;
  return kept;
}

// The screen this window last read or kept. One that differs from it only in the later moment
// its overdue count was taken at is offered as it was: the same count stood from the earlier
// moment on, and the native side writes nothing for a screen it already keeps.
let lastKnown: FirstScreen | null = null;

const withoutMoment = (screen: FirstScreen) => ({ ...screen, counts: { ...screen.counts, from: 0 } });
const sameButTheMoment = (earlier: FirstScreen, later: FirstScreen) =>
  earlier.counts.from <= later.counts.from && sameJson(withoutMoment(earlier), withoutMoment(later));

/** Whether two values bound for JSON are the same, in whatever order their keys came. */
function sameJson(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null || Array.isArray(a) !== Array.isArray(b)) return false;
  const fields = (value: object) => Object.entries(value).filter(([, field]) => field !== undefined);
  const [left, right] = [fields(a), new Map(fields(b))];
  return left.length === right.size && left.every(([key, field]) => right.has(key) && sameJson(field, right.get(key)));
}

// The screen kept by the last run, read once per window: it stands for the tasks until the
// window hears of any change of them or of the session, or has listed them.
type Ahead = { phase: "unread" } | { phase: "reading" } | { phase: "read"; screen: FirstScreen | null } | { phase: "over" };
let ahead: Ahead = { phase: "unread" };
let stopNotices: (() => void) | null = null;
const listeners = new Set<() => void>();

function settle(next: Ahead): void {
  ahead = next;
  for (const listener of [...listeners]) listener();
}

/** Begins reading the kept screen, unless it is being read or has been set aside. */
export function beginReadingFirstScreen(): void {
  if (ahead.phase !== "unread") return;
  ahead = { phase: "reading" };
  stopNotices = onWorkspaceChanged("tasks", forgetFirstScreen);
  invoke("tasks_first_screen").then(
    (value) => {
      if (ahead.phase !== "reading") return;
      lastKnown = readFirstScreen(value);
      settle({ phase: "read", screen: lastKnown });
    },
    () => {
      if (ahead.phase === "reading") settle({ phase: "read", screen: null });
    },
  );
}

/** The kept screen once read, while it may still stand for the tasks; else null. */
export function firstScreenNow(): FirstScreen | null {
  return ahead.phase === "read" ? ahead.screen : null;
}

/** Calls `listener` when the kept screen has been read or set aside; returns what stops it. */
export function onFirstScreen(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// Whether kept rows have been drawn and their frame is not yet painted: a large list that
// comes meanwhile would hold the page's thread with its parse and normalization first.
let drawnUnpainted = 0;

/** Kept rows have been drawn; returns what tells that their frame has been painted, or that they are gone. */
export function firstScreenDrawn(): () => void {
  drawnUnpainted += 1;
  let told = false;
  return () => {
    if (!told) drawnUnpainted -= 1;
    told = true;
  };
}

/** Resolves once the kept rows drawn are painted (after the next frame); at once when none wait for one. */
export function firstScreenPainted(): Promise<void> {
  return drawnUnpainted > 0 ? afterNextPaint() : Promise.resolve();
}

/** Sets the kept screen aside for this window: the tasks have been listed or have changed, or the session has. */
export function forgetFirstScreen(): void {
  if (ahead.phase === "over") return;
  stopNotices?.();
  stopNotices = null;
  settle({ phase: "over" });
}
