// Scheduling zones: recurring stretches of the week drawn on the calendar. The
// list is mirrored in a local cache so the grid paints at once, and reconciled
// with the native collection on load.
import { useEffect, useState } from "react";
import { CHANNELS, createChangeChannel } from "../bridge/changeChannel";
import { invoke, logFailure } from "../bridge/commands";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import { createCell, guardedJson } from "../storage/cell";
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

export const normalizeZones = (list: unknown): Zone[] =>
  (Array.isArray(list) ? list : []).map((item) => normalizeZone(item)).filter((zone): zone is Zone => zone !== null);

const cache = createCell<unknown[]>({
  key: "zintra.zones",
  defaultValue: [],
  parse: guardedJson(Array.isArray),
  serialize: JSON.stringify,
});
const channel = createChangeChannel<{ zones: Zone[] }>(CHANNELS.zones);

/** Zones whose save has not yet reached the native store: the only ones a list may lack and still be kept. */
const pendingSaves = new Map<string, number>();

export const readZones = (): Zone[] => normalizeZones(cache.read());

function writeAndAnnounce(list: Zone[]): void {
  cache.write(list);
  channel.emit({ zones: list });
}

function saveZone(zone: Zone): Promise<unknown> {
  pendingSaves.set(zone.id, (pendingSaves.get(zone.id) ?? 0) + 1);
  return invoke("zone_save", { zone: { ...zone } }).finally(() => {
    const left = (pendingSaves.get(zone.id) ?? 1) - 1;
    if (left > 0) pendingSaves.set(zone.id, left);
    else pendingSaves.delete(zone.id);
  });
}

export function saveZones(list: readonly Zone[]): void {
  const normalized = normalizeZones(list);
  writeAndAnnounce(normalized);
  for (const zone of normalized) logFailure(saveZone(zone), "save zone");
}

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

export function updateZone(id: string, patch: Partial<Zone>): void {
  saveZones(readZones().map((zone) => (zone.id === id ? { ...zone, ...patch, id, updatedAt: Date.now() } : zone)));
}

export function deleteZone(id: string): void {
  writeAndAnnounce(readZones().filter((zone) => zone.id !== id));
  logFailure(invoke("zone_delete", { id }), "delete zone");
}

/**
 * Merges the cache with the native list. The native list decides which zones
 * exist: a cached zone it lacks was deleted elsewhere unless its save is still
 * on the way. A local copy as new as the listed one is shown; only a strictly
 * newer one is saved again, so a stale copy never overwrites a newer delete.
 */
export function reconcileZones(local: readonly Zone[], remote: readonly Zone[], pendingIds: ReadonlySet<string>) {
  const remoteById = new Map(remote.map((zone) => [zone.id, zone]));
  const merged = new Map(remote.map((zone) => [zone.id, zone]));
  const toSave: Zone[] = [];
  for (const zone of local) {
    const listed = remoteById.get(zone.id);
    if (!listed) {
      if (pendingIds.has(zone.id)) merged.set(zone.id, zone);
      continue;
    }
    if (zone.updatedAt >= listed.updatedAt) merged.set(zone.id, zone);
    if (zone.updatedAt > listed.updatedAt) toSave.push(zone);
  }
  const list = [...merged.values()].sort((a, b) => b.updatedAt - a.updatedAt);
  return { merged: list, toSave };
}

export async function loadZones(): Promise<Zone[]> {
  const remote = normalizeZones(await invoke("zones_list"));
  const { merged, toSave } = reconcileZones(readZones(), remote, new Set(pendingSaves.keys()));
  writeAndAnnounce(merged);
  await Promise.allSettled(toSave.map(saveZone));
  return merged;
}

export function useZones(): Zone[] {
  const [list, setList] = useState(readZones);
  useEffect(() => {
    let live = true;
    const load = () =>
      loadZones().then(
        (loaded) => live && setList(loaded),
        (error) => console.warn("[zintra] load zones failed:", error),
      );
    void load();
    const stops = [channel.subscribe((payload) => setList(normalizeZones(payload.zones))), onWorkspaceChanged("zones", () => void load())];
    return () => {
      live = false;
      stops.forEach((stop) => stop());
    };
  }, []);
  return list;
}
