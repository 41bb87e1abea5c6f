// The plain-text blocks sent beside the conversation. They are read by the
// assistant, not by the user, so they stay in English whatever the interface language.
import { localeTag } from "../../appearance/i18n";
import { readCurrentPage } from "../../bridge/navigation";
import type { FinanceDoc } from "../../finance/financeDoc";
import { readFinance, reloadFinance } from "../../finance/financeStore";
import { activeHabits, type Habit } from "../../habits/habitRecord";
import { listHabits } from "../../habits/habitStore";
import type { Note } from "../../notes/noteRecord";
import { listNotes } from "../../notes/notesApi";
import { isOverdue, type Task } from "../../tasks/taskRecord";
import { listTasks } from "../../tasks/taskStore";

const CHAT_MODE_BLOCK =
  "This conversation is in Chat mode: you can reach everything inside Zintra — the user's tasks, notes, finance, habits and the rest — but nothing on their computer. run_terminal and the file tools file_read, file_edit and file_write are not available to you here, so do not offer to run a command, open a file or edit one. If the user wants work done on their machine, tell them to switch the mode button in the message box from Chat to Computer, then ask again.";

const pad = (n: number) => String(n).padStart(2, "0");
const dayKey = (date: Date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;

export function requestMetadata(now: Date, locale: string): string {
  const zone = Intl.DateTimeFormat().resolvedOptions().timeZone || "local";
  const datetime = new Intl.DateTimeFormat(locale, {
    weekday: "long",
    year: "numeric",
    month: "long",
    day: "numeric",
    hour: "2-digit",
    minute: "2-digit",
    hour12: false,
    timeZoneName: "short",
  }).format(now);
  const dayFormat = new Intl.DateTimeFormat(locale, { weekday: "long", month: "short", day: "numeric" });
  const upcoming = Array.from({ length: 14 }, (_, offset) => {
    const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() + offset);
    return `${dayFormat.format(day)} = ${dayKey(day)}`;
  }).join("; ");
  return [
    "Ephemeral request metadata. Use only if relevant.",
    `Current local datetime: ${datetime}.`,
    `Current local date: ${dayKey(now)}.`,
    `Current local time: ${pad(now.getHours())}:${pad(now.getMinutes())}.`,
    `Local timezone: ${zone}.`,
    `Upcoming local dates: ${upcoming}`,
  ].join("\n");
}

export interface Workspace {
  tasks: Task[];
  notes: Note[];
  habits: Habit[];
  finance: FinanceDoc | null;
}

export function workspaceFingerprint({ tasks, notes, habits, finance }: Workspace): string {
  const open = tasks.filter((task) => task.status !== "done").length;
  const active = activeHabits(habits).length;
  const lines = [
    "Workspace contents (counts only — call the matching tool for any detail, status, or ID):",
    tasks.length === 0 ? "- Tasks: none yet." : `- Tasks: ${tasks.length} saved (${open} open, ${tasks.length - open} done).`,
    notes.length === 0 ? "- Notes: none yet." : `- Notes: ${notes.length} saved.`,
    active === 0 ? "- Habits: none yet." : `- Habits: ${active} active.`,
  ];
  if (finance) {
    const recurring = finance.entries.filter((entry) => entry.cadence !== "once").length;
    const oneOff = finance.entries.length - recurring;
    const goals = finance.goals.length;
    lines.push(
      recurring + oneOff + goals === 0
        ? "- Finance: nothing set up yet."
        : `- Finance: ${recurring} subscription(s)/recurring entries, ${oneOff} one-off item(s), ${goals} goal(s).`,
    );
  }
  return lines.join("\n");
}

const SECTIONS: Record<string, string> = {
  today: "Today",
  calendar: "Calendar",
  tasks: "Tasks",
  notes: "Notes",
  finance: "Finance",
  focus: "Focus",
  habits: "Habits",
  checkins: "Check-ins",
};

/** Where the user is and what is late; the day's plan, habits and money lines are still to come. */
export function focusContext(page: string, tasks: Task[], now = Date.now()): string {
  const lines: string[] = [];
  const section = SECTIONS[page];
  if (section) lines.push(`The user is currently in the ${section} section.`);
  const overdue = tasks.filter((task) => isOverdue(task, now)).length;
  if (overdue > 0) lines.push(`${overdue} task(s) are overdue (scheduled in the past, not done).`);
  return lines.join("\n");
}

async function readWorkspace(): Promise<Workspace> {
  const soft = <T>(promise: Promise<T>, fallback: T) => promise.catch(() => fallback);
  const [tasks, notes, habits, finance] = await Promise.all([
    soft(listTasks(), []),
    soft(listNotes(), []),
    soft(listHabits(), []),
    soft(
      reloadFinance().then(() => (readFinance().loaded ? readFinance().doc : null)),
      null,
    ),
  ]);
  return { tasks, notes: notes.filter((note) => !note.deletedAt), habits, finance };
}

export interface RequestContext {
  dynamicContext: string;
  focusContext?: string;
}

export async function buildRequestContext(now = new Date()): Promise<RequestContext> {
  const workspace = await readWorkspace();
  const dynamicContext = [requestMetadata(now, localeTag()), workspaceFingerprint(workspace), CHAT_MODE_BLOCK].join("\n\n");
  const focus = focusContext(readCurrentPage(), workspace.tasks, now.getTime());
  return focus ? { dynamicContext, focusContext: focus } : { dynamicContext };
}
