// The quick window's summaries of the workspace: the module strip, the to-do
// rows with their tags, and the scratchpad's title and formatting rules.
import { formatDate } from "../appearance/format";
import { t } from "../appearance/i18n";
import { dateOf, isOverdue, taskDeadline, timeLabel, timeOf, todayKey, type Task } from "../tasks/taskRecord";
import { summarizeTasks, type TaskSummary } from "../tasks/taskSummary";

const isOpen = (task: Task) => task.status !== "done";
const weekdayOf = (date: string | number) =>
  formatDate(typeof date === "number" ? date : new Date(`${date}T12:00:00`), { weekday: "short" });
const sameDay = (moment: number, now: number) => todayKey(moment) === todayKey(now);

export interface ModuleSummary {
  taskCount: number;
  overdueCount: number;
  todayLabel: string;
}

function hourMinute(moment: number): string {
  const at = new Date(moment);
  return `${at.getHours()}:${String(at.getMinutes()).padStart(2, "0")}`;
}

/** The strip's texts for the main window's summary of its tasks. */
export function stripSummary(summary: TaskSummary, now = Date.now()): ModuleSummary {
  const { openCount, overdueCount, earliest } = summary;
  let todayLabel = openCount === 0 ? t("quick:allClear") : t("quick:open");
  if (earliest) {
    if (earliest.overdue) todayLabel = t("quick:overdue");
    else if (sameDay(earliest.due, now)) todayLabel = hourMinute(earliest.due);
    else todayLabel = weekdayOf(earliest.due);
  }
  return { taskCount: openCount, overdueCount, todayLabel };
}

export const moduleSummary = (tasks: readonly Task[], now = Date.now()): ModuleSummary => stripSummary(summarizeTasks(tasks, now), now);

function startOfToday(now: number): number {
  const day = new Date(now);
  day.setHours(0, 0, 0, 0);
  return day.getTime();
}

/** Open tasks (overdue first, then by due moment, undated last, newest first), then the latest one done today. */
export function todoRows(tasks: readonly Task[], now = Date.now()): Task[] {
  const dueOf = (task: Task) => taskDeadline(task) ?? Infinity;
  const open = tasks
    .filter(isOpen)
    .sort(
      (a, b) =>
        Number(isOverdue(b, now)) - Number(isOverdue(a, now)) ||
        (dueOf(a) === dueOf(b) ? 0 : dueOf(a) < dueOf(b) ? -1 : 1) ||
        b.createdAt - a.createdAt,
    );
  const since = startOfToday(now);
  const doneToday = tasks.filter((task) => task.status === "done" && task.updatedAt >= since).sort((a, b) => b.updatedAt - a.updatedAt);
  return doneToday.length > 0 ? [...open, doneToday[0]] : open;
}

export type RowTag = { text: string; warning?: boolean } | null;

export function rowTag(task: Task, now = Date.now()): RowTag {
  if (task.status === "done") return { text: t("quick:todos.done") };
  if (isOverdue(task, now)) return { text: t("quick:todos.overdue"), warning: true };
  const date = dateOf(task);
  if (!date) return null;
  const time = timeOf(task);
  const today = date === todayKey(now);
  if (time) return { text: today ? timeLabel(time) : weekdayOf(date).toUpperCase() };
  return { text: today ? t("quick:todos.today") : weekdayOf(date).toUpperCase() };
}

const TITLE_LIMIT = 60;

/** The body's first line that says something, without its Markdown marks. */
export function firstLineTitle(body: string): string {
  for (const raw of body.split("\n")) {
    const line = raw.replace(/^[#>\s*-]+/, "").trim();
    if (line === "") continue;
    return line.length > TITLE_LIMIT ? `${line.slice(0, TITLE_LIMIT)}…` : line;
  }
  return "";
}

export const scratchTitle = (title: string, body: string) => title.trim() || firstLineTitle(body);

export type ScratchFormat = "bold" | "italic" | "bulleted";

/** The body with the selection formatted, and where the caret goes after it. */
export function applyFormat(body: string, start: number, end: number, format: ScratchFormat): { body: string; caret: number } {
  const selected = body.slice(start, end);
  let inserted: string;
  if (format === "bulleted") {
    inserted =
      selected === ""
        ? "- "
        : selected
            .split("\n")
            .map((line) => `- ${line}`)
            .join("\n");
  } else {
    const mark = format === "bold" ? "**" : "*";
    const word = selected === "" ? t(format === "bold" ? "quick:notes.boldWord" : "quick:notes.italicWord") : selected;
    inserted = `${mark}${word}${mark}`;
  }
  return { body: body.slice(0, start) + inserted + body.slice(end), caret: start + inserted.length };
}
