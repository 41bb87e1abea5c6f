// The automation editor's fields and the trigger they make. A date or time that
// cannot be read makes no trigger at all, so the editor cannot save one that
// would fire at some made-up instant.
import { localDayKey } from "../tasks/calendarDays";
import {
  splitPeriod,
  unitSeconds,
  type Automation,
  type AutomationEvent,
  type DeliveryMode,
  type PeriodUnit,
  type Trigger,
} from "./automationRecords";

export const TRIGGER_CHOICES = ["manual", "once", "recurring", "event"] as const;
export type TriggerChoice = (typeof TRIGGER_CHOICES)[number];
export type EventChoice = AutomationEvent | "email";

export interface AutomationForm {
  title: string;
  instruction: string;
  kind: TriggerChoice;
  event: EventChoice;
  date: string;
  time: string;
  unit: PeriodUnit;
  count: string;
  titleContains: string;
  categoryId: string;
  fromContains: string;
  subjectContains: string;
  delivery: DeliveryMode;
}

const HOUR_MS = 3_600_000;
const pad = (value: number) => String(value).padStart(2, "0");
const timeOf = (at: number) => {
  const date = new Date(at);
  return `${pad(date.getHours())}:${pad(date.getMinutes())}`;
};

/** The editor's starting fields: the automation's own, or a manual one an hour from now. */
export function formFrom(automation: Automation | null, now = Date.now()): AutomationForm {
  const trigger = automation?.trigger ?? { kind: "manual" };
  const instant =
    trigger.kind === "once" ? trigger.runAt : trigger.kind === "recurring" || trigger.kind === "email" ? trigger.anchorAt : now + HOUR_MS;
  const period =
    trigger.kind === "recurring" || trigger.kind === "email" ? splitPeriod(trigger.intervalSeconds) : { unit: "day" as const, count: 1 };
  const eventFilter = trigger.kind === "event" ? trigger.filter : undefined;
  const mailFilter = trigger.kind === "email" ? trigger.filter : undefined;
  return {
    title: automation?.title ?? "",
    instruction: automation?.instruction ?? "",
    kind: trigger.kind === "email" ? "event" : trigger.kind,
    event: trigger.kind === "event" ? trigger.event : trigger.kind === "email" ? "email" : "task.completed",
    date: localDayKey(instant),
    time: timeOf(instant),
    unit: period.unit,
    count: String(period.count),
    titleContains: eventFilter?.titleContains ?? "",
    categoryId: eventFilter?.categoryId ?? "",
    fromContains: mailFilter?.fromContains ?? "",
    subjectContains: mailFilter?.subjectContains ?? "",
    delivery: automation?.delivery.mode ?? "notify",
  };
}

const DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
const TIME = /^(\d{2}):(\d{2})$/;
const daysInMonth = (year: number, month: number) => new Date(year, month, 0).getDate();

/** The local instant of a "YYYY-MM-DD" date and an "HH:MM" time, or null when either cannot be read. */
export function localInstant(date: string, time: string): number | null {
  const day = DATE.exec(date.trim());
  const clock = TIME.exec(time.trim());
  if (!day || !clock) return null;
  const [year, month, dayOfMonth] = [Number(day[1]), Number(day[2]), Number(day[3])];
  const [hours, minutes] = [Number(clock[1]), Number(clock[2])];
  if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > daysInMonth(year, month)) return null;
  if (hours > 23 || minutes > 59) return null;
  return new Date(year, month - 1, dayOfMonth, hours, minutes).getTime();
}

/** The "Every" count: below 1 or not a number reads as 1; a fraction above 1 is kept. */
export function periodCount(text: string): number {
  const count = Number(text);
  return Number.isFinite(count) && count >= 1 ? count : 1;
}

export const isMailTrigger = (form: AutomationForm) => form.kind === "event" && form.event === "email";
export const needsInstant = (form: AutomationForm) => form.kind === "once" || form.kind === "recurring" || isMailTrigger(form);
export const needsPeriod = (form: AutomationForm) => form.kind === "recurring" || isMailTrigger(form);
export const isTaskEvent = (event: EventChoice) => event === "task.created" || event === "task.completed";

function trimmedMembers<K extends string>(members: Record<K, string>): Partial<Record<K, string>> | undefined {
  const kept = Object.fromEntries(
    Object.entries<string>(members)
      .map(([key, value]) => [key, value.trim()])
      .filter(([, value]) => value !== ""),
  ) as Partial<Record<K, string>>;
  return Object.keys(kept).length > 0 ? kept : undefined;
}

/** The trigger the fields describe, or null while a needed date or time cannot be read. */
export function formTrigger(form: AutomationForm): Trigger | null {
  if (form.kind === "manual") return { kind: "manual" };
  if (form.kind === "event" && form.event !== "email") {
    const filter = trimmedMembers({ titleContains: form.titleContains, categoryId: isTaskEvent(form.event) ? form.categoryId : "" });
    return filter ? { kind: "event", event: form.event, filter } : { kind: "event", event: form.event };
  }
  const at = localInstant(form.date, form.time);
  if (at === null) return null;
  if (form.kind === "once") return { kind: "once", runAt: at };
  const intervalSeconds = periodCount(form.count) * unitSeconds(form.unit);
  if (form.kind === "recurring") return { kind: "recurring", anchorAt: at, intervalSeconds };
  const filter = trimmedMembers({ fromContains: form.fromContains, subjectContains: form.subjectContains });
  return filter ? { kind: "email", anchorAt: at, intervalSeconds, filter } : { kind: "email", anchorAt: at, intervalSeconds };
}

export interface EditorResult {
  title: string;
  instruction: string;
  trigger: Trigger;
  delivery: { mode: DeliveryMode };
}

/** What Save submits, or null while it must stay disabled. */
export function editorResult(form: AutomationForm): EditorResult | null {
  const title = form.title.trim();
  const instruction = form.instruction.trim();
  const trigger = formTrigger(form);
  if (title === "" || instruction === "" || trigger === null) return null;
  return { title, instruction, trigger, delivery: { mode: form.delivery } };
}
