// What the notification window shows for each thing it is told: a quick
// notice, a deadline reminder or a focus nudge, each turned into one card.
import { t } from "../appearance/i18n";
import type { DeadlineReminderEvent, QuickNotice } from "../bridge/eventTable";
import { reminderText } from "../tasks/reminderRules";

export type NoticeKind = "chat" | "center" | "deadline" | "focus";

export interface ShownNotice {
  id: string;
  kind: NoticeKind;
  title: string;
  message: string;
  conversationId?: string;
  centerKind?: string;
  centerSource?: unknown;
}

export interface FocusNudgeNotice {
  createdAt: number;
  matchedSignals: string[];
  matchedHost?: string;
  sessionLabel: string;
  reasonSummary: string;
}

export const INITIAL_HEIGHT = 192;
export const AUTO_DISMISS_MS = 12_000;
export const EXIT_MS = 160;

const text = (value: unknown) => (typeof value === "string" ? value : "");

export function quickNoticeOf(notice: QuickNotice): ShownNotice {
  const shown: ShownNotice = {
    id: text(notice.id),
    kind: notice.centerKind ? "center" : "chat",
    title: text(notice.title),
    message: text(notice.message),
  };
  if (notice.conversationId) shown.conversationId = notice.conversationId;
  if (notice.centerKind) {
    shown.centerKind = notice.centerKind;
    shown.centerSource = notice.centerSource;
  }
  return shown;
}

export function deadlineNoticeOf(event: DeadlineReminderEvent, now = Date.now()): ShownNotice {
  const tasks = Array.isArray(event.tasks) ? event.tasks : [];
  const lines = tasks.map((task) => reminderText(task, now));
  const joined = lines.join(" ").trim();
  return {
    id: `deadline-${event.createdAt}`,
    kind: "deadline",
    title: tasks.length === 1 ? t("notice:deadlineOne") : t("notice:deadlineMany", { count: tasks.length }),
    message: joined !== "" ? joined : tasks.map((task) => `- ${task.title}`).join("\n"),
  };
}

/** The reminder ids not yet acknowledged, each once. */
export const withReminderIds = (pending: readonly string[], event: DeadlineReminderEvent) => [
  ...new Set([...pending, ...(Array.isArray(event.tasks) ? event.tasks.map((task) => task.id) : [])]),
];

export function readNudge(payload: Record<string, unknown>): FocusNudgeNotice {
  const signals = Array.isArray(payload.matchedSignals) ? payload.matchedSignals.filter((s): s is string => typeof s === "string") : [];
  const nudge: FocusNudgeNotice = {
    createdAt: typeof payload.createdAt === "number" ? payload.createdAt : Date.now(),
    matchedSignals: signals,
    sessionLabel: text(payload.sessionLabel),
    reasonSummary: text(payload.reasonSummary),
  };
  if (typeof payload.matchedHost === "string" && payload.matchedHost !== "") nudge.matchedHost = payload.matchedHost;
  return nudge;
}

export function nudgeNoticeOf(nudge: FocusNudgeNotice): ShownNotice {
  const signals = nudge.matchedSignals.length > 0 ? nudge.matchedSignals.join(", ") : t("notice:driftNoSignals");
  const host = nudge.matchedHost ? t("notice:driftHost", { host: nudge.matchedHost }) : "";
  return {
    id: `focus-${nudge.createdAt}`,
    kind: "focus",
    title: t("notice:driftTitle"),
    message: t("notice:driftMessage", { signals, host, session: nudge.sessionLabel }),
  };
}

/** The icon kind of the card: centre notices by their own kind, reminders as "reminder". */
export function noticeIconKind(notice: ShownNotice | null): string {
  if (!notice || notice.kind === "deadline") return "reminder";
  if (notice.kind === "center") return notice.centerKind ?? "reminder";
  return notice.kind;
}
