// The day briefing on Today: asked of the assistant once per day and time zone,
// kept in this machine's storage, and written locally when the service cannot
// be reached.
import { t } from "../appearance/i18n";
import { invoke } from "../bridge/commands";
import { createCell, guardedJson } from "../storage/cell";
import { calendarBlock, type CalendarBlock, type OverloadWarning } from "../calendar/timeBlocks";
import { minutesOf } from "../tasks/schedule";
import { isOverdue, type EnergyLevel, type Task } from "../tasks/taskRecord";

export type BriefingSource = "cache" | "heuristic" | "ai";

export interface BriefingCallout {
  kind: string;
  text: string;
  refId?: string;
  refKind?: string;
}

export interface BriefingFacts {
  tasksDueToday: number;
  tasksOverdue: number;
  topTasks: unknown[];
  habitsDueToday: number;
  habitsDoneToday: number;
  eventsToday: number;
  focusBlocks: number;
  upcomingCharges: unknown[];
}

export interface DayBriefing {
  date: string;
  text: string;
  source: BriefingSource;
  generatedAt: number;
  cached: boolean;
  callouts: BriefingCallout[];
  facts: BriefingFacts;
}

export interface BriefingTask {
  title: string;
  energyLevel: EnergyLevel;
  estimatedMinutes: number | null;
  scheduledStart?: string;
  block?: CalendarBlock;
  overdue: boolean;
}

export interface BriefingRequest {
  date: string;
  timezone: string;
  localTime: string;
  profileName: string;
  tasks: BriefingTask[];
  overloadWarnings: OverloadWarning[];
  utcOffsetMinutes: number;
  refresh?: true;
}

const DAY_MS = 86_400_000;
/** Briefings older than this are dropped from storage whenever it is written. */
export const BRIEFING_KEEP_MS = 30 * DAY_MS;

export const defaultFacts = (): BriefingFacts => ({
  tasksDueToday: 0,
  tasksOverdue: 0,
  topTasks: [],
  habitsDueToday: 0,
  habitsDoneToday: 0,
  eventsToday: 0,
  focusBlocks: 0,
  upcomingCharges: [],
});

type Raw = Record<string, unknown>;
const asRecord = (value: unknown): Raw | null =>
  typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Raw) : null;
const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

function readCallouts(value: unknown): BriefingCallout[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((item) => {
    const raw = asRecord(item);
    if (!raw || typeof raw.text !== "string") return [];
    const callout: BriefingCallout = { kind: typeof raw.kind === "string" ? raw.kind : "", text: raw.text };
    if (typeof raw.refId === "string") callout.refId = raw.refId;
    if (typeof raw.refKind === "string") callout.refKind = raw.refKind;
    return [callout];
  });
}

function readFacts(value: unknown): BriefingFacts {
  const raw = asRecord(value) ?? {};
  const facts = defaultFacts();
  for (const key of Object.keys(facts) as (keyof BriefingFacts)[]) {
    const given = raw[key];
    if (Array.isArray(facts[key]) ? Array.isArray(given) : finite(given)) Object.assign(facts, { [key]: given });
  }
  return facts;
}

const readSource = (value: unknown): BriefingSource => (value === "cache" || value === "heuristic" ? value : "ai");

/** A stored briefing; null without text. */
export function readBriefing(value: unknown): DayBriefing | null {
  const raw = asRecord(value);
  if (!raw || typeof raw.text !== "string" || raw.text === "") return null;
  return {
    date: typeof raw.date === "string" ? raw.date : "",
    text: raw.text,
    source: readSource(raw.source),
    generatedAt: finite(raw.generatedAt) ? raw.generatedAt : 0,
    cached: raw.cached === true,
    callouts: readCallouts(raw.callouts),
    facts: readFacts(raw.facts),
  };
}

const cacheCell = createCell<Raw>({
  key: "zintra.dayBriefings",
  defaultValue: {},
  parse: guardedJson((value): value is Raw => asRecord(value) !== null),
  serialize: JSON.stringify,
});

function readCache(): Record<string, DayBriefing> {
  const entries: Record<string, DayBriefing> = {};
  for (const [key, value] of Object.entries(cacheCell.read())) {
    const briefing = readBriefing(value);
    if (briefing) entries[key] = briefing;
  }
  return entries;
}

/** Keeps the cache to the last month, so a machine used for years does not fill its storage with old days. */
export function pruneBriefings(entries: Record<string, DayBriefing>, now: number): Record<string, DayBriefing> {
  return Object.fromEntries(Object.entries(entries).filter(([, briefing]) => briefing.generatedAt >= now - BRIEFING_KEEP_MS));
}

function storeBriefing(key: string, briefing: DayBriefing, now: number): void {
  cacheCell.write(pruneBriefings({ ...readCache(), [key]: briefing }, now));
}

const keyOf = (request: BriefingRequest) => `${request.date}|${request.timezone}`;

function timeZoneName(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || "local";
  } catch {
    return "local";
  }
}

const pad = (n: number) => String(n).padStart(2, "0");

export function buildBriefingRequest(
  date: string,
  profileName: string,
  tasks: readonly Task[],
  warnings: readonly OverloadWarning[],
  now = Date.now(),
): BriefingRequest {
  const clock = new Date(now);
  return {
    date,
    timezone: timeZoneName(),
    localTime: `${pad(clock.getHours())}:${pad(clock.getMinutes())}`,
    profileName,
    tasks: tasks
      .filter((task) => task.status !== "done")
      .map((task) => {
        const entry: BriefingTask = {
          title: task.title || "Untitled task",
          energyLevel: task.energyLevel,
          estimatedMinutes: task.estimatedMinutes,
          overdue: isOverdue(task, now),
        };
        if (task.scheduledStart) entry.scheduledStart = task.scheduledStart;
        const block = calendarBlock(task, date);
        if (block) entry.block = block;
        return entry;
      }),
    overloadWarnings: [...warnings],
    utcOffsetMinutes: -clock.getTimezoneOffset(),
  };
}

const ENERGY_ORDER: Record<EnergyLevel, number> = { high: 0, medium: 1, low: 2 };

export function briefingFallbackText(request: BriefingRequest): string {
  const name = request.profileName;
  const order = (task: BriefingTask) => (task.block ? minutesOf(task.block.startTime) : Number.POSITIVE_INFINITY);
  const [top] = [...request.tasks].sort((a, b) => order(a) - order(b) || ENERGY_ORDER[a.energyLevel] - ENERGY_ORDER[b.energyLevel]);
  // Without a name the sentence starts on its own rather than with an English stand-in.
  const named = (key: "quiet" | "start") => (name ? `today:briefing.${key}` : `today:briefing.${key}Unnamed`);
  if (!top) return t(named("quiet"), { name });
  const where = top.block
    ? t("today:briefing.around", { time: top.block.startTime })
    : t(top.overdue ? "today:briefing.beforeDrift" : "today:briefing.firstOpen");
  const warning = request.overloadWarnings[0];
  const warningText = warning ? t("today:briefing.warning", { count: warning.count, start: warning.startTime, end: warning.endTime }) : "";
  const energy = t(`today:briefing.energy.${top.energyLevel}`);
  return t(named("start"), { name, title: top.title, where, energy, warning: warningText });
}

const running = new Map<string, Promise<DayBriefing>>();

function fetchBriefing(request: BriefingRequest, now: () => number): Promise<DayBriefing> {
  const key = keyOf(request);
  const fetching = invoke("ai_day_briefing", { request: { ...request } }).then(
    (answer): DayBriefing => {
      const raw = asRecord(answer) ?? {};
      const text = typeof raw.text === "string" ? raw.text.trim() : "";
      return {
        date: request.date,
        text: text || briefingFallbackText(request),
        source: readSource(raw.source),
        generatedAt: finite(raw.generatedAt) ? raw.generatedAt : now(),
        cached: raw.cached === true,
        callouts: readCallouts(raw.callouts),
        facts: readFacts(raw.facts),
      };
    },
    (): DayBriefing => ({
      date: request.date,
      text: briefingFallbackText(request),
      source: "heuristic",
      generatedAt: now(),
      cached: false,
      callouts: [],
      facts: defaultFacts(),
    }),
  );
  const settled = fetching.then((briefing) => {
    storeBriefing(key, briefing, now());
    if (running.get(key) === settled) running.delete(key);
    return briefing;
  });
  running.set(key, settled);
  return settled;
}

export function getDayBriefing(request: BriefingRequest, now: () => number = Date.now): Promise<DayBriefing> {
  const key = keyOf(request);
  const cached = readCache()[key];
  // A cached local fallback keeps saying so, and is written afresh from the day as it stands now.
  if (cached?.source === "heuristic") return Promise.resolve({ ...cached, text: briefingFallbackText(request) });
  if (cached) return Promise.resolve({ ...cached, source: "cache" });
  return running.get(key) ?? fetchBriefing(request, now);
}

export function refreshDayBriefing(request: BriefingRequest, now: () => number = Date.now): Promise<DayBriefing> {
  return fetchBriefing({ ...request, refresh: true }, now);
}
