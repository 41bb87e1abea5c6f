// Automations and their runs as the front end reads them: every stored record is
// cleaned on the way in, and malformed members take their defaults.
import { durationUnit, formatDuration } from "../appearance/duration";
import { t } from "../appearance/i18n";
import { formatDate } from "../appearance/format";
import type { TurnSegment } from "../assistant/engine/turnTypes";
import { frontendId } from "../storage/ids";

export const AUTOMATION_EVENTS = ["task.created", "task.completed", "note.created", "note.updated"] as const;
export type AutomationEvent = (typeof AUTOMATION_EVENTS)[number];

export interface EventFilter {
  titleContains?: string;
  categoryId?: string;
}

export interface MailFilter {
  fromContains?: string;
  subjectContains?: string;
}

export type Trigger =
  | { kind: "manual" }
  | { kind: "once"; runAt: number }
  | { kind: "recurring"; anchorAt: number; intervalSeconds: number }
  | { kind: "event"; event: AutomationEvent; filter?: EventFilter }
  | { kind: "email"; anchorAt: number; intervalSeconds: number; filter?: MailFilter };

export type DeliveryMode = "notify" | "silent";
export type AutomationStatus = "active" | "paused" | "completed" | "failed";

export interface LastRun {
  at: number;
  outcome: string;
  summary?: string;
  notificationId?: string;
}

export interface Automation {
  id: string;
  title: string;
  instruction: string;
  baseContext?: string;
  trigger: Trigger;
  delivery: { mode: DeliveryMode };
  enabled: boolean;
  status: AutomationStatus;
  lastRun?: LastRun;
  runCount: number;
  createdAt: number;
  updatedAt: number;
}

export type RunOutcome = "ok" | "error" | "skipped";
export type RunTrigger = "scheduled" | "event" | "manual";

export interface AutomationRun {
  id: string;
  automationId: string;
  title: string;
  summary: string;
  outcome: RunOutcome;
  trigger: RunTrigger;
  ranAt: number;
  durationMs: number;
  notificationId?: string;
  segments: TurnSegment[];
  createdAt: number;
  updatedAt: number;
}

type Raw = Record<string, unknown>;
const asRecord = (value: unknown): Raw | null =>
  typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Raw) : null;
const text = (value: unknown): string => (typeof value === "string" ? value : "");
/** The trimmed text, or nothing when it is not a text or blank. */
const filled = (value: unknown): string | undefined => (typeof value === "string" && value.trim() !== "" ? value.trim() : undefined);
/** Numeric conversion of the stored value; what is not finite reads as 0. */
export const numberOf = (value: unknown): number => {
  const number = Number(value);
  return Number.isFinite(number) ? number : 0;
};
const oneOf = <T extends string>(value: unknown, allowed: readonly T[], fallback: T): T =>
  (allowed as readonly unknown[]).includes(value) ? (value as T) : fallback;
const period = (value: unknown): number => Math.max(1, Math.round(numberOf(value)) || 1);

/** Keeps the named members that hold non-blank texts; nothing when none does. */
function readFilter<K extends string>(value: unknown, keys: readonly K[]): Partial<Record<K, string>> | undefined {
  const raw = asRecord(value);
  if (!raw) return undefined;
  const kept: Partial<Record<K, string>> = {};
  for (const key of keys) {
    const member = filled(raw[key]);
    if (member !== undefined) kept[key] = member;
  }
  return Object.keys(kept).length > 0 ? kept : undefined;
}

const withFilter = <T extends object, F>(trigger: T, filter: F | undefined) => (filter ? { ...trigger, filter } : trigger);

export function readTrigger(value: unknown): Trigger {
  const raw = asRecord(value);
  switch (raw?.kind) {
    case "once":
      return { kind: "once", runAt: numberOf(raw.runAt) };
    case "recurring":
      return { kind: "recurring", anchorAt: numberOf(raw.anchorAt), intervalSeconds: period(raw.intervalSeconds) };
    case "event": {
      if (!(AUTOMATION_EVENTS as readonly unknown[]).includes(raw.event)) return { kind: "manual" };
      const trigger = { kind: "event" as const, event: raw.event as AutomationEvent };
      return withFilter(trigger, readFilter(raw.filter, ["titleContains", "categoryId"]));
    }
    case "email": {
      const trigger = { kind: "email" as const, anchorAt: numberOf(raw.anchorAt), intervalSeconds: period(raw.intervalSeconds) };
      return withFilter(trigger, readFilter(raw.filter, ["fromContains", "subjectContains"]));
    }
    default:
      return { kind: "manual" };
  }
}

function readLastRun(value: unknown): LastRun | undefined {
  const raw = asRecord(value);
  if (!raw) return undefined;
  const summary = filled(raw.summary);
  const notificationId = text(raw.notificationId);
  return {
    at: numberOf(raw.at),
    outcome: text(raw.outcome),
    ...(summary !== undefined ? { summary: text(raw.summary) } : {}),
    ...(notificationId !== "" ? { notificationId } : {}),
  };
}

function readBaseContext(value: unknown): string | undefined {
  if (typeof value === "string") return filled(value);
  return filled(asRecord(value)?.summary);
}

export function readAutomation(value: unknown): Automation {
  const raw = asRecord(value) ?? {};
  const baseContext = readBaseContext(raw.baseContext);
  const lastRun = readLastRun(raw.lastRun);
  return {
    id: text(raw.id),
    title: text(raw.title),
    instruction: text(raw.instruction),
    ...(baseContext !== undefined ? { baseContext } : {}),
    trigger: readTrigger(raw.trigger),
    delivery: { mode: asRecord(raw.delivery)?.mode === "silent" ? "silent" : "notify" },
    enabled: raw.enabled !== false,
    status: oneOf(raw.status, ["paused", "completed", "failed"] as const, "active" as AutomationStatus),
    ...(lastRun ? { lastRun } : {}),
    runCount: Math.max(0, Math.round(numberOf(raw.runCount))),
    createdAt: numberOf(raw.createdAt),
    updatedAt: numberOf(raw.updatedAt),
  };
}

function readSegment(value: unknown): TurnSegment | null {
  const raw = asRecord(value);
  if (raw?.kind === "text") {
    const segmentText = text(raw.text).trim();
    return segmentText === "" ? null : { kind: "text", text: segmentText };
  }
  if (raw?.kind === "reasoning") {
    const steps = (Array.isArray(raw.steps) ? raw.steps : []).flatMap((step) => {
      const stepRaw = asRecord(step);
      const stepText = text(stepRaw?.text).trim();
      if (stepText === "") return [];
      const tool = filled(stepRaw?.tool);
      return [tool !== undefined ? { text: stepText, tool } : { text: stepText }];
    });
    return steps.length === 0 ? null : { kind: "reasoning", steps };
  }
  return null;
}

export function readAutomationRun(value: unknown): AutomationRun {
  const raw = asRecord(value) ?? {};
  const notificationId = filled(raw.notificationId);
  return {
    id: text(raw.id),
    automationId: text(raw.automationId),
    title: text(raw.title),
    summary: text(raw.summary),
    outcome: oneOf(raw.outcome, ["error", "skipped"] as const, "ok" as RunOutcome),
    trigger: oneOf(raw.trigger, ["scheduled", "event"] as const, "manual" as RunTrigger),
    ranAt: numberOf(raw.ranAt),
    durationMs: Math.max(0, numberOf(raw.durationMs)),
    ...(notificationId !== undefined ? { notificationId } : {}),
    segments: (Array.isArray(raw.segments) ? raw.segments : []).flatMap((segment) => readSegment(segment) ?? []),
    createdAt: numberOf(raw.createdAt),
    updatedAt: numberOf(raw.updatedAt),
  };
}

export function newAutomation(partial: Partial<Automation> = {}, now = Date.now()): Automation {
  return readAutomation({
    id: frontendId("a-", now),
    title: "",
    instruction: "",
    trigger: { kind: "manual" },
    delivery: { mode: "notify" },
    enabled: true,
    status: "active",
    runCount: 0,
    createdAt: now,
    updatedAt: now,
    ...partial,
  });
}

// --- texts ---------------------------------------------------------------------

export const PERIOD_UNITS = [
  { unit: "week", seconds: 604_800 },
  { unit: "day", seconds: 86_400 },
  { unit: "hour", seconds: 3_600 },
] as const;
export type PeriodUnit = (typeof PERIOD_UNITS)[number]["unit"];

export const unitSeconds = (unit: PeriodUnit): number => PERIOD_UNITS.find((entry) => entry.unit === unit)!.seconds;

/** A period in seconds as a count of the largest unit that divides it, else of days, rounded. */
export function splitPeriod(seconds: number): { unit: PeriodUnit; count: number } {
  if (seconds > 0) {
    for (const { unit, seconds: length } of PERIOD_UNITS) {
      if (seconds % length === 0) return { unit, count: Math.max(1, seconds / length) };
    }
  }
  return { unit: "day", count: Math.max(1, Math.round(seconds / 86_400)) };
}

const tx = (key: string, options?: Record<string, unknown>) => t(`automations:${key}`, options);

export const everyText = (seconds: number): string => {
  const { unit, count } = splitPeriod(seconds);
  return count === 1 ? tx(`every.${unit}`) : tx(`every.${unit}s`, { count });
};

export const formatInstant = (at: number): string =>
  formatDate(at, { weekday: "short", day: "numeric", month: "short", hour: "2-digit", minute: "2-digit" });

export const eventText = (event: string): string =>
  (AUTOMATION_EVENTS as readonly string[]).includes(event) ? tx(`event.${event.replace(".", "_")}`) : event;

export function triggerText(trigger: Trigger): string {
  switch (trigger.kind) {
    case "manual":
      return tx("trigger.manual");
    case "once":
      return tx("trigger.once", { when: formatInstant(trigger.runAt) });
    case "recurring":
      return tx("trigger.recurring", { every: everyText(trigger.intervalSeconds) });
    case "event": {
      const title = trigger.filter?.titleContains;
      return tx("trigger.event", { event: eventText(trigger.event) }) + (title ? tx("trigger.matching", { text: title }) : "");
    }
    case "email": {
      const { fromContains: from, subjectContains: subject } = trigger.filter ?? {};
      const filter =
        from && subject
          ? tx("trigger.fromAbout", { from, subject })
          : from
            ? tx("trigger.from", { from })
            : subject
              ? tx("trigger.about", { subject })
              : "";
      return tx("trigger.mail") + filter + tx("trigger.checked", { every: everyText(trigger.intervalSeconds) });
    }
  }
}

/** "<1s", "42s" or "2m 5s". */
export function durationText(ms: number): string {
  if (ms < 1000) return `<${durationUnit("second", 1)}`;
  const seconds = Math.round(ms / 1000);
  if (seconds < 60) return durationUnit("second", seconds);
  return formatDuration([
    ["minute", Math.floor(seconds / 60)],
    ["second", seconds % 60],
  ]);
}
