// Scheduling zones: recurring stretches of the week drawn on the calendar. The
// list is mirrored in a local cache so the grid paints at once, and reconciled
// with the native collection on load.
import { CHANNELS } from "../bridge/changeChannel";
import { invoke } from "../bridge/commands";
import { createCachedCollection, reconcileCached } from "../storage/cachedCollection";
import { isDayKey } from "../tasks/calendarDays";
import { isTimeOfDay } from "../tasks/schedule";

export const ZONE_COLORS = ["sage", "sky", "amber", "rose", "ink3"] as const;
export type ZoneColor = (typeof ZONE_COLORS)[number];

export interface ZoneDateRange {
  start: string;
  end?: string;
}

export interface Zone {
  id: string;
  label: string;
  kind: "custom";
  color: ZoneColor;
  blocksAutoPlacement: boolean;
  allDay: boolean;
  startTime: string;
  endTime: string;
  daysOfWeek: number[];
  dateRange?: ZoneDateRange;
  createdAt: number;
  updatedAt: number;
}

const LEGACY_COLORS: Record<string, ZoneColor> = {
  "#7c9f8a": "sage",
  "#9caa85": "sage",
  "#7b8fbf": "sky",
  "#8fb0bf": "sky",
  "#b8956a": "amber",
  "#c4827a": "rose",
  "#bf9fb0": "rose",
  "#a09a8f": "ink3",
};

function zoneColor(value: unknown): ZoneColor {
  const text = typeof value === "string" ? value.trim().toLowerCase() : "";
  if ((ZONE_COLORS as readonly string[]).includes(text)) return text as ZoneColor;
  return LEGACY_COLORS[text] ?? "ink3";
}

function weekdays(value: unknown): number[] {
  if (!Array.isArray(value)) return [];
  const days = value.filter((day): day is number => Number.isInteger(day) && day >= 0 && day <= 6);
  return [...new Set(days)].sort((a, b) => a - b);
}

function dateRange(value: unknown): ZoneDateRange | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const raw = value as Record<string, unknown>;
  if (!isDayKey(raw.start)) return undefined;
  return isDayKey(raw.end) ? { start: raw.start, end: raw.end } : { start: raw.start };
}

/** The front-end form; a record without an id is dropped (null). */
export function normalizeZone(input: unknown, now = Date.now()): Zone | null {
  if (typeof input !== "object" || input === null) return null;
  const raw = input as Record<string, unknown>;
  if (typeof raw.id !== "string" || raw.id === "") return null;
  const time = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : now);
  const zone: Zone = {
    id: raw.id,
    label: typeof raw.label === "string" ? raw.label : "Custom zone",
    kind: "custom",
    color: zoneColor(raw.color),
    blocksAutoPlacement: !!raw.blocksAutoPlacement,
    allDay: !!raw.allDay,
    startTime: isTimeOfDay(raw.startTime) ? raw.startTime : "09:00",
    endTime: isTimeOfDay(raw.endTime) ? raw.endTime : "17:00",
    daysOfWeek: weekdays(raw.daysOfWeek),
    createdAt: time(raw.createdAt),
    updatedAt: time(raw.updatedAt),
  };
  const range = dateRange(raw.dateRange);
  if (range) zone.dateRange = range;
  return zone;
}

const newestFirst = (a: Zone, b: Zone) => b.updatedAt - a.updatedAt;

const zones = createCachedCollection<Zone>({
  collection: "zones",
  label: "zone",
  cacheKey: "zintra.zones",
  channel: CHANNELS.zones,
  normalize: (input) => normalizeZone(input),
  order: newestFirst,
  list: () => invoke("zones_list"),
  save: (zone) => invoke("zone_save", { zone: { ...zone } }),
  remove: (id) => invoke("zone_delete", { id }),
});

export const normalizeZones = zones.normalizeAll;
export const readZones = zones.read;
export const saveZones = zones.saveAll;

const randomBase36 = (length: number) => Array.from({ length }, () => Math.floor(Math.random() * 36).toString(36)).join("");

export function makeZone(partial: Partial<Zone> = {}): Zone {
  const now = Date.now();
  const id = typeof crypto !== "undefined" && typeof crypto.randomUUID === "function" ? crypto.randomUUID() : `z-${now}-${randomBase36(6)}`;
  const days = weekdays(partial.daysOfWeek);
  return normalizeZone({
    id,
    label: partial.label ?? "Custom zone",
    color: partial.color,
    blocksAutoPlacement: partial.blocksAutoPlacement ?? false,
    allDay: partial.allDay ?? false,
    startTime: partial.startTime ?? "09:00",
    endTime: partial.endTime ?? "17:00",
    daysOfWeek: Array.isArray(partial.daysOfWeek) && (days.length > 0 || partial.daysOfWeek.length === 0) ? days : [1, 2, 3, 4, 5],
    dateRange: partial.dateRange,
    createdAt: now,
    updatedAt: now,
  })!;
}

export const updateZone = zones.update;
export const deleteZone = zones.remove;

/** The cache against the native list, as each load reconciles them. */
export const reconcileZones = (local: readonly Zone[], remote: readonly Zone[], pendingIds: ReadonlySet<string>) =>
  reconcileCached(local, remote, pendingIds, newestFirst);

export const loadZones = zones.load;
export const useZones = zones.useList;
