// Texts for habit schedules and times of day.
import { weekdayName, WEEKDAYS_IN_ORDER } from "../appearance/format";
import { t } from "../appearance/i18n";
import type { HabitSchedule, TimeOfDay } from "./habitRecord";

export function scheduleLabel(schedule: HabitSchedule): string {
  if (schedule.kind === "weekdays") {
    if (schedule.weekdays.length === 0) return t("habits:schedule.weekly");
    return WEEKDAYS_IN_ORDER.filter((day) => schedule.weekdays.includes(day))
      .map((day) => weekdayName(day, "short"))
      .join(" ");
  }
  if (schedule.kind === "perWeek") return t("habits:schedule.perWeek", { count: schedule.weeklyTarget });
  return t("habits:schedule.daily");
}

export const timeOfDayLabel = (timeOfDay: TimeOfDay) => t(`habits:timeOfDay.${timeOfDay}`);
