// The modal that creates or edits a habit, reading the plan back before it is saved.
import { useState } from "react";
import { weekdayName, WEEKDAYS_IN_ORDER } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { Dialog } from "../../widgets/Dialog";
import { Select } from "../../widgets/Select";
import { Toggle } from "../../widgets/Toggle";
import { classNames } from "../../widgets/classNames";
import { RadioGroup } from "../../widgets/RadioGroup";
import { TIMES_OF_DAY, type Habit, type HabitReminder, type HabitSchedule, type TimeOfDay } from "../habitRecord";
import { timeOfDayLabel } from "../habitLabels";

export interface HabitFields {
  title: string;
  kind: "check" | "quantity";
  target: number;
  unit?: string;
  timeOfDay: TimeOfDay;
  schedule: HabitSchedule;
  reminder: HabitReminder;
}

const UNITS = ["pages", "minutes", "litres", "ml", "km", "reps", "cups", "glasses", "steps", "calories"];
type ScheduleKind = HabitSchedule["kind"];
const SCHEDULE_KINDS: readonly ScheduleKind[] = ["daily", "weekdays", "perWeek"];
const SCHEDULE_KIND_TEXT = {
  daily: "habits:editor.everyDay",
  weekdays: "habits:editor.pickDays",
  perWeek: "habits:editor.perWeek",
} as const;

interface Props {
  habit?: Habit;
  onClose(): void;
  onSubmit(fields: HabitFields): void;
}

export function HabitEditor({ habit, onClose, onSubmit }: Props) {
  const [title, setTitle] = useState(habit?.title ?? "");
  const [kind, setKind] = useState<ScheduleKind>(habit?.schedule.kind ?? "daily");
  const [weekdays, setWeekdays] = useState<number[]>(habit?.schedule.kind === "weekdays" ? habit.schedule.weekdays : [1, 3, 5]);
  const [weeklyTarget, setWeeklyTarget] = useState(habit?.schedule.kind === "perWeek" ? habit.schedule.weeklyTarget : 3);
  const [quantity, setQuantity] = useState(habit?.kind === "quantity");
  const [target, setTarget] = useState(habit?.kind === "quantity" ? String(habit.target) : "30");
  const [unit, setUnit] = useState(habit?.unit ?? "minutes");
  const [timeOfDay, setTimeOfDay] = useState<TimeOfDay>(habit?.timeOfDay ?? "anytime");
  const [reminderOn, setReminderOn] = useState(habit?.reminder?.enabled ?? false);
  const [reminderTime, setReminderTime] = useState(habit?.reminder?.time ?? "21:30");

  const trimmed = title.trim();
  const targetValue = Math.min(100_000, Math.max(1, Number(target) || 1));
  const canSave = trimmed !== "" && (kind !== "weekdays" || weekdays.length > 0);
  const units = unit.trim() && !UNITS.includes(unit.trim()) ? [unit.trim(), ...UNITS] : UNITS;

  const when =
    kind === "daily"
      ? t("habits:editor.everyDayLower")
      : kind === "perWeek"
        ? t("habits:editor.timesAWeek", { count: weeklyTarget })
        : weekdays.length === 0
          ? t("habits:editor.noDays")
          : WEEKDAYS_IN_ORDER.filter((day) => weekdays.includes(day))
              .map((day) => weekdayName(day, "short"))
              .join(" · ");
  const part = timeOfDay === "anytime" ? "" : ` ${t(timeOfDay === "morning" ? "habits:editor.mornings" : "habits:editor.evenings")}`;
  const amount = quantity ? `, ${targetValue} ${unit.trim() || t("habits:editor.units")}` : "";

  const submit = () => {
    if (!canSave) return;
    onSubmit({
      title: trimmed,
      kind: quantity ? "quantity" : "check",
      target: quantity ? Math.max(1, targetValue) : 1,
      unit: quantity && unit.trim() ? unit.trim() : undefined,
      timeOfDay,
      schedule:
        kind === "weekdays"
          ? { kind, weekdays: [...weekdays].sort((a, b) => a - b) }
          : kind === "perWeek"
            ? { kind, weeklyTarget }
            : { kind: "daily" },
      reminder: reminderOn ? { enabled: true, time: reminderTime } : { enabled: false },
    });
  };

  return (
    <Dialog label={t(habit ? "habits:editor.editHeading" : "habits:editor.newHeading")} onClose={onClose} className="habit-editor">
      <div className="habit-editor__head">
        <div>
          <div className="eyebrow">{t("habits:editor.eyebrow")}</div>
          <h2 className="habit-editor__title">{t(habit ? "habits:editor.editHeading" : "habits:editor.newHeading")}</h2>
        </div>
        <button type="button" className="icon-button" aria-label={t("habits:editor.close")} onClick={onClose}>
          ×
        </button>
      </div>
      <div className="habit-editor__body" data-region data-arrows="vertical">
        <label className="field">
          <span className="field__caption">{t("habits:editor.name")}</span>
          <input
            className="input"
            autoFocus
            value={title}
            placeholder={t("habits:editor.namePlaceholder")}
            data-testid="habit-name"
            onChange={(event) => setTitle(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") submit();
            }}
          />
        </label>
        <div className="field">
          <span className="field__caption">{t("habits:editor.schedule")}</span>
          <RadioGroup
            className="habit-editor__choices"
            label={t("habits:editor.schedule")}
            options={SCHEDULE_KINDS}
            value={kind}
            onChange={setKind}
            optionClass="choice"
            chosenClass="is-on"
          >
            {(value) => t(SCHEDULE_KIND_TEXT[value])}
          </RadioGroup>
          {kind === "weekdays" && (
            <div className="habit-editor__days" data-arrows="horizontal">
              {WEEKDAYS_IN_ORDER.map((day) => {
                const on = weekdays.includes(day);
                return (
                  <button
                    key={day}
                    type="button"
                    aria-pressed={on}
                    aria-label={weekdayName(day, "long")}
                    className={classNames("day-dot", on && "is-on")}
                    onClick={() => setWeekdays(on ? weekdays.filter((d) => d !== day) : [...weekdays, day])}
                  >
                    {weekdayName(day, "short").charAt(0)}
                  </button>
                );
              })}
            </div>
          )}
          {kind === "perWeek" && (
            <div className="habit-editor__days" data-arrows="horizontal">
              {[1, 2, 3, 4, 5, 6, 7].map((count) => (
                <button
                  key={count}
                  type="button"
                  aria-pressed={weeklyTarget === count}
                  className={classNames("day-dot", weeklyTarget === count && "is-on")}
                  onClick={() => setWeeklyTarget(count)}
                >
                  {count}
                </button>
              ))}
              <span className="habit-editor__suffix">{t("habits:editor.perWeekUnit")}</span>
            </div>
          )}
        </div>
        <div className="habit-editor__row">
          <span className="field__caption">
            {t("habits:editor.trackAmount")}
            <small>{t("habits:editor.trackHint")}</small>
          </span>
          <Toggle value={quantity} onChange={setQuantity} ariaLabel={t("habits:editor.trackAmount")} />
        </div>
        {quantity && (
          <div className="habit-editor__amount" data-arrows="horizontal">
            <label className="field">
              <span className="field__caption">{t("habits:editor.target")}</span>
              <input
                className="input habit-editor__target"
                inputMode="decimal"
                value={target}
                onChange={(event) => setTarget(event.target.value.replace(/[^\d.]/g, ""))}
                onKeyDown={(event) => {
                  if (event.key === "ArrowUp" || event.key === "ArrowDown") {
                    event.preventDefault();
                    setTarget(String(Math.min(100_000, Math.max(1, targetValue + (event.key === "ArrowUp" ? 1 : -1)))));
                  }
                }}
              />
            </label>
            <div className="field">
              <span className="field__caption">{t("habits:editor.unit")}</span>
              <Select
                value={unit}
                onChange={setUnit}
                options={units.map((value) => ({ value, label: value }))}
                onCreateOption={setUnit}
                createLabel={t("habits:editor.customUnit")}
              />
            </div>
          </div>
        )}
        <div className="field">
          <span className="field__caption">{t("habits:editor.timeOfDay")}</span>
          <RadioGroup
            className="habit-editor__choices"
            label={t("habits:editor.timeOfDay")}
            options={TIMES_OF_DAY}
            value={timeOfDay}
            onChange={setTimeOfDay}
            optionClass="choice"
            chosenClass="is-on"
          >
            {timeOfDayLabel}
          </RadioGroup>
        </div>
        <div className="habit-editor__row">
          <span className="field__caption">{t("habits:editor.reminder")}</span>
          <span className="habit-editor__reminder" data-arrows="horizontal">
            <input
              type="time"
              className="input"
              aria-label={t("habits:editor.reminderTime")}
              value={reminderTime}
              disabled={!reminderOn}
              onChange={(event) => setReminderTime(event.target.value || "21:30")}
            />
            <Toggle value={reminderOn} onChange={setReminderOn} ariaLabel={t("habits:editor.reminder")} />
          </span>
        </div>
        <p className="habit-editor__summary">
          {t("habits:editor.summary", { name: trimmed || t("habits:editor.thisHabit"), when, part, amount })}
        </p>
        <div className="habit-editor__actions" data-arrows="horizontal">
          <button type="button" className="button" onClick={onClose}>
            {t("habits:editor.cancel")}
          </button>
          <button type="button" className="button button--primary" data-testid="habit-submit" disabled={!canSave} onClick={submit}>
            {t(habit ? "habits:editor.save" : "habits:editor.create")}
          </button>
        </div>
      </div>
    </Dialog>
  );
}
