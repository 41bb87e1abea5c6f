// The finance forms' date field: a button with the date in words that opens a month calendar.
import { useRef, useState } from "react";
import { formatDate, weekdayName } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { classNames } from "../../widgets/classNames";
import { PopoverDialog } from "../../widgets/PopoverDialog";
import { addDayCount, addMonthsClamped, daysBetween, isDayKey, todayKey } from "../dates";
// The month grid looks like the task form's.
import "../../tasks/views/tasks.css";

interface Props {
  value: string;
  onChange(date: string): void;
  placeholder?: string;
  clearable?: boolean;
  ariaLabel: string;
  testId?: string;
}

/** "Today", "Tomorrow", "Yesterday", the weekday within the coming week, else the short date with the year. */
export function dateWords(date: string, today = todayKey()): string {
  const offset = daysBetween(today, date);
  if (offset === 0) return t("finance:date.today");
  if (offset === 1) return t("finance:date.tomorrow");
  if (offset === -1) return t("finance:date.yesterday");
  if (offset >= 2 && offset <= 6) return formatDate(date, { weekday: "long" });
  return formatDate(date, { month: "short", day: "numeric", year: "numeric" });
}

const MONDAY_FIRST = [1, 2, 3, 4, 5, 6, 0];

/** The 42 days of the grid: from the Monday on or before the first of the month. */
export function calendarDays(month: string): string[] {
  const first = `${month}-01`;
  const weekday = new Date(`${first}T00:00:00Z`).getUTCDay();
  const start = addDayCount(first, -((weekday + 6) % 7));
  return Array.from({ length: 42 }, (_, i) => addDayCount(start, i));
}

export function DateField({ value, onChange, placeholder, clearable = false, ariaLabel, testId }: Props) {
  const triggerRef = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  const today = todayKey();
  const [month, setMonth] = useState((isDayKey(value) ? value : today).slice(0, 7));
  const close = () => setOpen(false);
  const pick = (date: string | "") => {
    onChange(date);
    close();
  };
  const shift = (by: number) => setMonth(addMonthsClamped(`${month}-01`, by).slice(0, 7));
  return (
    <>
      <button
        ref={triggerRef}
        type="button"
        className={classNames("input finance-date", !value && "is-empty")}
        aria-haspopup="dialog"
        aria-expanded={open}
        aria-label={`${ariaLabel}: ${value ? dateWords(value, today) : (placeholder ?? t("finance:date.setDate"))}`}
        data-testid={testId}
        onClick={() => {
          setMonth((isDayKey(value) ? value : today).slice(0, 7));
          setOpen((shown) => !shown);
        }}
      >
        {value ? dateWords(value, today) : (placeholder ?? t("finance:date.setDate"))}
      </button>
      <PopoverDialog open={open} anchorRef={triggerRef} onClose={close} label={ariaLabel} className="finance-calendar" width={272}>
        <div className="when-picker__month">
          <button
            type="button"
            className="icon-button icon-button--sm"
            aria-label={t("finance:date.previousMonth")}
            onClick={() => shift(-1)}
          >
            ‹
          </button>
          <button
            type="button"
            className="when-picker__month-label"
            aria-label={t("finance:date.jumpToday")}
            onClick={() => setMonth(today.slice(0, 7))}
          >
            {formatDate(`${month}-01`, { month: "long", year: "numeric" })}
          </button>
          <button type="button" className="icon-button icon-button--sm" aria-label={t("finance:date.nextMonth")} onClick={() => shift(1)}>
            ›
          </button>
        </div>
        <div className="when-picker__grid" role="grid" data-arrows="both">
          {MONDAY_FIRST.map((day) => (
            <span key={day} className="when-picker__weekday">
              {weekdayName(day, "short").slice(0, 2)}
            </span>
          ))}
          {calendarDays(month).map((day) => (
            <button
              key={day}
              type="button"
              role="gridcell"
              aria-selected={day === value}
              aria-label={formatDate(day, { dateStyle: "long" })}
              className={classNames(
                "when-picker__day",
                day.slice(0, 7) !== month && "is-outside",
                day === today && "is-today",
                day === value && "is-selected",
              )}
              onClick={() => pick(day)}
            >
              {Number(day.slice(8))}
            </button>
          ))}
        </div>
        <div className="when-picker__shortcuts" data-arrows="horizontal">
          <button type="button" className="finance-chip" onClick={() => pick(today)}>
            {t("finance:date.today")}
          </button>
          <button type="button" className="finance-chip" onClick={() => pick(addDayCount(today, 1))}>
            {t("finance:date.tomorrow")}
          </button>
          <button type="button" className="finance-chip" onClick={() => pick(addDayCount(today, 7))}>
            {t("finance:date.plusWeek")}
          </button>
          {clearable && (
            <button type="button" className="finance-chip" onClick={() => pick("")}>
              {t("finance:date.clear")}
            </button>
          )}
        </div>
      </PopoverDialog>
    </>
  );
}
