import { weekdayName, WEEKDAYS_IN_ORDER } from "../../../appearance/format";
import { t } from "../../../appearance/i18n";
import { classNames } from "../../../widgets/classNames";
import { dayOfMonth, weekdayOf } from "../../calendarDays";
import { defaultRecurrence, recurrenceLabel, recurrenceSummary } from "../../recurrence";
import { atLeastOne, type Frequency, type Recurrence } from "../../recurrenceRecord";
import { dateOf, deadlineLabel, timeOf, todayKey, type Task } from "../../taskRecord";
import { ChipPopover } from "./ChipPopover";

const FREQUENCY_BUTTONS: { value: Frequency; key: string }[] = [
  { value: "daily", key: "daily" },
  { value: "weekly", key: "weekly" },
  { value: "monthly", key: "monthly" },
  { value: "yearly", key: "yearly" },
];

/** The patch that writes a recurrence; making a task repeat gives it a date and a start time. */
export function repeatPatch(task: Task, change: Partial<Recurrence>): Partial<Task> {
  const base = task.recurrence ?? defaultRecurrence(task);
  const date = dateOf(task) ?? todayKey();
  const recurrence: Recurrence = {
    ...base,
    ...change,
    interval: atLeastOne(change.interval ?? base.interval),
    targetCount: atLeastOne(change.targetCount ?? base.targetCount),
    completions: base.completions,
  };
  if (change.frequency === "weekly") recurrence.weekdays = base.weekdays?.length ? base.weekdays : [weekdayOf(date)];
  if (change.frequency === "monthly") recurrence.monthDay = base.monthDay ?? dayOfMonth(date);
  return { recurrence, scheduledStart: `${date}T${timeOf(task) ?? "09:00"}` };
}

function Stepper({ value, onChange, label }: { value: number; onChange: (value: number) => void; label: string }) {
  return (
    <span className="stepper" role="group" aria-label={label} data-arrows="horizontal">
      <button
        type="button"
        className="icon-button icon-button--sm"
        aria-label={t("tasks:repeat.decrease")}
        disabled={value <= 1}
        onClick={() => onChange(value - 1)}
      >
        −
      </button>
      <span className="stepper__value">{value}</span>
      <button
        type="button"
        className="icon-button icon-button--sm"
        aria-label={t("tasks:repeat.increase")}
        onClick={() => onChange(value + 1)}
      >
        +
      </button>
    </span>
  );
}

function RepeatBody({ task, onChange }: { task: Task; onChange: (patch: Partial<Task>) => void }) {
  const recurrence = task.recurrence;
  const change = (patch: Partial<Recurrence>) => onChange(repeatPatch(task, patch));
  const summary = recurrenceSummary(task);
  return (
    <div className="repeat-controls">
      <div className="segmented repeat-controls__kinds" role="radiogroup" data-arrows="horizontal">
        <button
          type="button"
          role="radio"
          aria-checked={!recurrence}
          className={classNames("segmented__option", !recurrence && "is-active")}
          onClick={() => onChange({ recurrence: undefined })}
        >
          {t("tasks:repeat.once")}
        </button>
        {FREQUENCY_BUTTONS.map(({ value, key }) => (
          <button
            key={value}
            type="button"
            role="radio"
            aria-checked={recurrence?.frequency === value}
            className={classNames("segmented__option", recurrence?.frequency === value && "is-active")}
            onClick={() => change({ frequency: value })}
          >
            {t(`tasks:repeat.${key}`)}
          </button>
        ))}
      </div>
      {recurrence && (
        <>
          <div className="repeat-controls__row">
            <span className="field__label">{t("tasks:repeat.everyLabel")}</span>
            <Stepper value={recurrence.interval} label={t("tasks:repeat.everyLabel")} onChange={(interval) => change({ interval })} />
            <span className="repeat-controls__hint">
              {t(`tasks:repeat.summaryEvery.${recurrence.frequency}`, { count: recurrence.interval })}
            </span>
          </div>
          <div className="repeat-controls__row">
            <span className="field__label">{t("tasks:repeat.repetitions")}</span>
            <Stepper
              value={recurrence.targetCount}
              label={t("tasks:repeat.repetitions")}
              onChange={(targetCount) => change({ targetCount })}
            />
            <span className="repeat-controls__hint">
              {t("tasks:repeat.timesPer", {
                count: recurrence.targetCount,
                unit: t(`tasks:repeat.unit.${recurrence.frequency}`, { count: 1 }),
              })}
            </span>
          </div>
          {recurrence.frequency === "weekly" && (
            <div className="repeat-controls__row">
              <span className="field__label">{t("tasks:repeat.days")}</span>
              <span className="weekday-toggles" data-arrows="horizontal">
                {WEEKDAYS_IN_ORDER.map((day) => {
                  const selected = recurrence.weekdays?.includes(day) ?? false;
                  return (
                    <button
                      key={day}
                      type="button"
                      aria-pressed={selected}
                      aria-label={weekdayName(day)}
                      className={classNames("weekday-toggle", selected && "is-selected")}
                      onClick={() => {
                        const current = recurrence.weekdays ?? [];
                        if (selected && current.length === 1) return;
                        const weekdays = selected ? current.filter((d) => d !== day) : [...current, day].sort((a, b) => a - b);
                        change({ weekdays });
                      }}
                    >
                      {weekdayName(day, "narrow")}
                    </button>
                  );
                })}
              </span>
            </div>
          )}
          {recurrence.frequency === "monthly" && (
            <label className="repeat-controls__row">
              <span className="field__label">{t("tasks:repeat.monthDay")}</span>
              <input
                className="input input--small"
                type="number"
                min={1}
                max={31}
                value={recurrence.monthDay ?? dayOfMonth(dateOf(task) ?? todayKey())}
                onChange={(event) => {
                  const day = Math.round(Number(event.target.value));
                  if (day >= 1 && day <= 31) change({ monthDay: day });
                }}
              />
            </label>
          )}
          {summary && (
            <dl className="repeat-summary">
              <div>
                <dt>{t("tasks:repeat.anchor")}</dt>
                <dd>{deadlineLabel(summary.anchorDate)}</dd>
              </div>
              <div>
                <dt>{t("tasks:repeat.current")}</dt>
                <dd>{summary.currentComplete ? t("tasks:repeat.complete") : `${summary.currentCount}/${summary.currentTargetCount}`}</dd>
              </div>
              <div>
                <dt>{t("tasks:repeat.completed")}</dt>
                <dd>{summary.completedCount}</dd>
              </div>
              <div>
                <dt>{t("tasks:repeat.missed")}</dt>
                <dd>{summary.missedCount}</dd>
              </div>
              {summary.lastCompletedOccurrenceDate && (
                <div>
                  <dt>{t("tasks:repeat.last")}</dt>
                  <dd>{deadlineLabel(summary.lastCompletedOccurrenceDate)}</dd>
                </div>
              )}
            </dl>
          )}
        </>
      )}
    </div>
  );
}

export function RepeatControls({ task, onChange }: { task: Task; onChange: (patch: Partial<Task>) => void }) {
  const label = task.recurrence ? recurrenceLabel(task.recurrence) : t("tasks:repeat.oneTime");
  return (
    <ChipPopover
      label={label}
      ariaLabel={label}
      width={346}
      testId="chip-repeat"
      tone={task.recurrence ? "set" : undefined}
      icon={<span aria-hidden="true">↻</span>}
    >
      {() => <RepeatBody task={task} onChange={onChange} />}
    </ChipPopover>
  );
}
