// Where a zone falls on a given day, as intervals of minutes and as overlays of the day grid.
import { weekdayOf } from "../tasks/calendarDays";
import { minutesOf } from "../tasks/schedule";
import type { Zone, ZoneColor } from "./zones";

export const DAY_MINUTES = 1_440;

export interface MinuteInterval {
  start: number;
  end: number;
}

export interface ZoneOverlay {
  /** Percent of the day's height. */
  top: number;
  height: number;
  color: ZoneColor;
  label: string;
  blocking: boolean;
}

export function zoneAppliesOn(zone: Zone, date: string): boolean {
  const range = zone.dateRange;
  if (range && (date < range.start || (range.end !== undefined && date > range.end))) return false;
  if (zone.daysOfWeek.length === 0) return range !== undefined;
  return zone.daysOfWeek.includes(weekdayOf(date));
}

/** The zone's minutes on the date; a zone over midnight covers both ends of the same day. */
export function zoneIntervals(zone: Zone, date: string): MinuteInterval[] {
  if (!zoneAppliesOn(zone, date)) return [];
  if (zone.allDay) return [{ start: 0, end: DAY_MINUTES }];
  const start = minutesOf(zone.startTime);
  const end = minutesOf(zone.endTime);
  if (end > start) return [{ start, end }];
  const parts: MinuteInterval[] = [];
  if (start < DAY_MINUTES) parts.push({ start, end: DAY_MINUTES });
  if (end > 0) parts.push({ start: 0, end });
  return parts;
}

export function zoneOverlays(zones: readonly Zone[], date: string): ZoneOverlay[] {
  const overlays: ZoneOverlay[] = [];
  for (const zone of zones) {
    for (const interval of zoneIntervals(zone, date)) {
      const start = Math.max(0, interval.start);
      const end = Math.min(DAY_MINUTES, interval.end);
      if (end <= start) continue;
      overlays.push({
        top: (start / DAY_MINUTES) * 100,
        height: ((end - start) / DAY_MINUTES) * 100,
        color: zone.color,
        label: zone.label,
        blocking: zone.blocksAutoPlacement,
      });
    }
  }
  return overlays;
}
