// Compact durations in the display language: "1h 15m" in English, "1 h 15 min"
// in French. Each amount takes its unit's text, so a language can put a space
// or a word where English writes a letter.
import { t } from "./i18n";

export type DurationUnit = "day" | "hour" | "minute" | "second";

/** One amount with its unit; the amount may be pre-formatted ("05", "1.5"). */
export const durationUnit = (unit: DurationUnit, value: number | string) => t(`common:duration.${unit}`, { value });

/** The amounts in the order given, each with its unit, one space apart. */
export const formatDuration = (parts: readonly (readonly [DurationUnit, number | string])[]) =>
  parts.map(([unit, value]) => durationUnit(unit, value)).join(" ");

/** 45m, 2h or 1h 15m. */
export function hoursAndMinutes(minutes: number): string {
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  if (hours === 0) return durationUnit("minute", rest);
  return rest === 0
    ? durationUnit("hour", hours)
    : formatDuration([
        ["hour", hours],
        ["minute", rest],
      ]);
}
