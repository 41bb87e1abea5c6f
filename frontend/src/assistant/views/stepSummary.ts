// The one-line account of a reply's work ("Ran 5 commands, checked 2 tasks")
// and the verdict of a step's output.
import { durationUnit, formatDuration } from "../../appearance/duration";
import { t } from "../../appearance/i18n";
import type { ReasoningStep } from "../engine/turnTypes";

export type ToolDomain =
  | "terminal"
  | "file"
  | "file-edit"
  | "calendar"
  | "tasks"
  | "notes"
  | "finance"
  | "flashcards"
  | "habits"
  | "projects"
  | "categories"
  | "automations"
  | "attachments"
  | "memory"
  | "web"
  | "weather"
  | "github"
  | "integrations"
  | "mail"
  | "generic";

const EXACT: Record<string, ToolDomain> = {
  run_terminal: "terminal",
  shell_propose: "terminal",
  file_read: "file",
  file_write: "file",
  file_edit: "file-edit",
  tasks_schedule: "calendar",
  tasks_find_schedule_slot: "calendar",
  tasks_optimize_schedule: "calendar",
  create_task: "tasks",
  memory_update: "memory",
  web_search: "web",
  weather_forecast: "weather",
  attachment_extract: "attachments",
};

const BY_PREFIX: Record<string, ToolDomain> = {
  tasks: "tasks",
  notes: "notes",
  finance: "finance",
  flashcards: "flashcards",
  habits: "habits",
  projects: "projects",
  categories: "categories",
  automations: "automations",
  attachments: "attachments",
  attachment: "attachments",
  gcal: "calendar",
  calendar: "calendar",
  github: "github",
  integrations: "integrations",
  email: "mail",
  outlook: "mail",
  memory: "memory",
  file: "file",
  shell: "terminal",
};

export function toolDomain(tool: string | undefined): ToolDomain {
  if (!tool) return "generic";
  return EXACT[tool] ?? BY_PREFIX[tool.split("_")[0]] ?? "generic";
}

// Domains whose phrase carries no count ("checked the calendar").
const UNCOUNTED = new Set<ToolDomain>(["calendar", "finance", "memory", "weather", "github", "integrations", "mail"]);

export function summaryLine(steps: ReasoningStep[]): string {
  const counts = new Map<ToolDomain, number>();
  for (const step of steps) {
    const domain = toolDomain(step.tool);
    counts.set(domain, (counts.get(domain) ?? 0) + 1);
  }
  const phrases = [...counts].map(([domain, count]) => t(`chat:summary.${domain}`, UNCOUNTED.has(domain) ? {} : { count }));
  if (phrases.length === 0) return "";
  const line = phrases.slice(0, 3).join(", ") + (phrases.length > 3 ? t("chat:summary.more", { count: phrases.length - 3 }) : "");
  return line[0].toUpperCase() + line.slice(1);
}

export function durationLabel(durationMs: number | undefined): string | null {
  if (typeof durationMs !== "number" || !Number.isFinite(durationMs) || durationMs < 1000) return null;
  const seconds = Math.round(durationMs / 1000);
  if (seconds < 60) return durationUnit("second", seconds);
  const minutes = Math.floor(seconds / 60);
  const rest = seconds % 60;
  return rest === 0
    ? durationUnit("minute", minutes)
    : formatDuration([
        ["minute", minutes],
        ["second", String(rest).padStart(2, "0")],
      ]);
}

export type Verdict = { kind: "ok" | "failed" | "declined"; label: string } | null;

const verdict = (kind: "ok" | "failed" | "declined", key: string, options?: Record<string, unknown>): Verdict => ({
  kind,
  label: t(`chat:verdict.${key}`, options),
});

export function stepVerdict(output: string | undefined | null): Verdict {
  if (output === undefined || output === null) return null;
  const text = output.trimEnd();
  if (text.startsWith("The user declined")) return verdict("declined", "declined");
  if (text.startsWith("The command could not be run:")) return verdict("failed", "didNotRun");
  if (text.startsWith("The change could not be made:") || text.startsWith("The file could not be read:"))
    return verdict("failed", "didNotHappen");
  if (/\[timed out after \d+s and was stopped\]$/.test(text)) return verdict("failed", "timedOut");
  const exit = /\[exited with code (-?\d+)\]$/.exec(text);
  if (exit) return verdict("failed", "exit", { code: exit[1] });
  return verdict("ok", "done");
}
