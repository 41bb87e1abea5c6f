import { useState } from "react";
import { t } from "../appearance/i18n";
import { weekdayName, WEEKDAYS_IN_ORDER } from "../appearance/format";
import { classNames } from "../widgets/classNames";
import { readScheduling, toggleDay, updateScheduling, type PreferredTime, type SchedulingPreferences } from "./scheduling";
import { Collapsible, DeferredInput, PanelTitle, Row } from "../widgets/SettingsRows";

const tx = (key: string) => t(`prefs:scheduling.${key}`);

/** A number field's value; one that holds no number counts as 0. */
const minutesOf = (text: string) => {
  const value = Number(text);
  return text.trim() !== "" && Number.isFinite(value) ? Math.round(value) : 0;
};

export function SchedulingSection() {
  const [prefs, setPrefs] = useState(readScheduling);
  const change = (patch: Partial<SchedulingPreferences>) => setPrefs(updateScheduling(patch));
  return (
    <div className="settings-section" data-testid="settings-scheduling">
      <PanelTitle>{tx("workingHours")}</PanelTitle>
      <Row label={tx("workWindow")}>
        <div className="settings-inline">
          <input
            className="input input--time"
            type="time"
            aria-label={tx("workStart")}
            value={prefs.workStartTime}
            onChange={(e) => change({ workStartTime: e.target.value })}
          />
          <span className="settings-inline__word">{tx("to")}</span>
          <input
            className="input input--time"
            type="time"
            aria-label={tx("workEnd")}
            value={prefs.workEndTime}
            onChange={(e) => change({ workEndTime: e.target.value })}
          />
        </div>
      </Row>
      <Row label={tx("workingDays")}>
        <div className="day-toggles" role="group" aria-label={tx("workingDays")} data-arrows="horizontal" data-testid="working-days">
          {WEEKDAYS_IN_ORDER.map((day) => {
            const on = prefs.workingDays.includes(day);
            return (
              <button
                key={day}
                type="button"
                aria-pressed={on}
                aria-label={weekdayName(day)}
                className={classNames("day-toggle", on && "is-on")}
                onClick={() => change({ workingDays: toggleDay(prefs.workingDays, day) })}
              >
                {weekdayName(day, "short")}
              </button>
            );
          })}
        </div>
      </Row>
      <Row label={tx("preferredFit")}>
        <select
          className="input select-native"
          aria-label={tx("preferredFit")}
          value={prefs.preferredTime}
          onChange={(e) => change({ preferredTime: e.target.value as PreferredTime })}
        >
          <option value="balanced">{tx("balanced")}</option>
          <option value="morning">{tx("morning")}</option>
          <option value="afternoon">{tx("afternoon")}</option>
        </select>
      </Row>
      <Collapsible title={tx("advanced")}>
        <Row label={tx("slotStep")} hint={tx("slotStepHint")}>
          <Minutes value={prefs.slotStepMinutes} label={tx("slotStep")} onCommit={(text) => change({ slotStepMinutes: minutesOf(text) })} />
        </Row>
        <Row label={tx("buffer")} hint={tx("bufferHint")}>
          <Minutes value={prefs.bufferMinutes} label={tx("buffer")} onCommit={(text) => change({ bufferMinutes: minutesOf(text) })} />
        </Row>
      </Collapsible>
    </div>
  );
}

function Minutes({ value, label, onCommit }: { value: number; label: string; onCommit: (text: string) => void }) {
  return (
    <span className="settings-inline">
      <DeferredInput type="number" value={String(value)} ariaLabel={label} onCommit={onCommit} />
      <span className="settings-inline__word">{t("prefs:common.min")}</span>
    </span>
  );
}
