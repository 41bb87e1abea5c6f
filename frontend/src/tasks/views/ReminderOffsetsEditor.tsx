// Chips of lead times before a deadline, with a field for a time of one's own.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { classNames } from "../../widgets/classNames";
import { offsetLabel } from "../reminderRules";

const PRESETS = [1440, 120, 60, 30, 15, 10, 5, 0];

interface Props {
  value: number[];
  onChange: (value: number[]) => void;
  allowEmpty?: boolean;
  description?: string;
  defaults?: number[];
  showTitle?: boolean;
}

const largestFirst = (values: Iterable<number>) => [...new Set(values)].sort((a, b) => b - a);

export function ReminderOffsetsEditor({ value, onChange, allowEmpty = false, description, defaults = [], showTitle = true }: Props) {
  const [typed, setTyped] = useState("");
  const presets = new Set([...PRESETS, ...defaults]);
  const chips = largestFirst([...presets, ...value]);
  const add = () => {
    const minutes = Number(typed);
    if (typed.trim() !== "" && Number.isInteger(minutes) && minutes >= 0 && minutes <= 1440 && !value.includes(minutes)) {
      onChange(largestFirst([...value, minutes]));
    }
    setTyped("");
  };
  return (
    <div className="offsets-editor">
      {showTitle && <div className="offsets-editor__title">{t("tasks:reminder.notifyBefore")}</div>}
      <p className="offsets-editor__description">{description ?? t("tasks:reminder.editorDescription")}</p>
      <div className="offsets-editor__chips" data-arrows="horizontal">
        {chips.map((minutes) => {
          const selected = value.includes(minutes);
          const label = selected
            ? presets.has(minutes)
              ? t("tasks:reminder.turnOff")
              : t("tasks:reminder.remove")
            : t("tasks:reminder.turnOn");
          return (
            <button
              key={minutes}
              type="button"
              aria-pressed={selected}
              aria-label={`${label} ${offsetLabel(minutes)}`}
              className={classNames("offset-chip", selected && "is-selected")}
              onClick={() => {
                if (!selected) onChange(largestFirst([...value, minutes]));
                else if (value.length > 1 || allowEmpty) onChange(value.filter((m) => m !== minutes));
              }}
            >
              {offsetLabel(minutes)}
            </button>
          );
        })}
      </div>
      <div className="offsets-editor__add">
        <input
          className="input input--small"
          type="number"
          min={0}
          max={1440}
          placeholder={t("tasks:reminder.minutesPlaceholder")}
          value={typed}
          onChange={(event) => setTyped(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              add();
            }
          }}
        />
        <button type="button" className="button button--ghost button--small" disabled={typed.trim() === ""} onClick={add}>
          {t("tasks:reminder.add")}
        </button>
      </div>
    </div>
  );
}
