// The side panel that lists, adds, edits and deletes scheduling zones.
import { useState } from "react";
import { weekdayName, WEEKDAYS_IN_ORDER } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { colorName } from "../../tasks/categories";
import { timeText } from "../../tasks/schedule";
import { timeLabel } from "../../tasks/taskRecord";
import { Dialog } from "../../widgets/Dialog";
import { Select, type SelectOption } from "../../widgets/Select";
import { Toggle } from "../../widgets/Toggle";
import { classNames } from "../../widgets/classNames";
import { RadioGroup } from "../../widgets/RadioGroup";
import { deleteZone, makeZone, readZones, saveZones, updateZone, ZONE_COLORS, type Zone, type ZoneColor } from "../zones";

interface Draft {
  label: string;
  color: ZoneColor;
  allDay: boolean;
  startTime: string;
  endTime: string;
  daysOfWeek: number[];
  blocksAutoPlacement: boolean;
}

const newDraft = (): Draft => ({
  label: t("calendar:zones.defaultName"),
  color: "ink3",
  allDay: false,
  startTime: "09:00",
  endTime: "17:00",
  daysOfWeek: [1, 2, 3, 4, 5],
  blocksAutoPlacement: false,
});

const QUARTERS = Array.from({ length: 96 }, (_, index) => timeText(index * 15));

export function TimePicker({
  value,
  onChange,
  placeholder = t("calendar:zones.addTime"),
  clearable = true,
}: {
  value: string;
  onChange(value: string): void;
  placeholder?: string;
  clearable?: boolean;
}) {
  const times = value && !QUARTERS.includes(value) ? [...QUARTERS, value].sort() : QUARTERS;
  const options: SelectOption<string>[] = times.map((time) => ({ value: time, label: timeLabel(time) }));
  return (
    <span className="time-picker">
      <Select value={value || null} onChange={onChange} options={options} placeholder={placeholder} />
      {clearable && value && (
        <button type="button" className="time-picker__clear" aria-label={t("calendar:zones.clear")} onClick={() => onChange("")}>
          ×
        </button>
      )}
    </span>
  );
}

const daysText = (days: number[]) =>
  WEEKDAYS_IN_ORDER.filter((day) => days.includes(day))
    .map((day) => weekdayName(day, "short"))
    .join(", ");

function ZoneForm({ initial, onCancel, onSave }: { initial: Draft; onCancel(): void; onSave(draft: Draft): void }) {
  const [draft, setDraft] = useState(initial);
  const change = (patch: Partial<Draft>) => setDraft((current) => ({ ...current, ...patch }));
  return (
    <div className="zone-form" data-testid="zone-form" data-arrows="vertical">
      <label className="field">
        <span className="field__caption">{t("calendar:zones.name")}</span>
        <input
          className="input"
          autoFocus
          value={draft.label}
          placeholder={t("calendar:zones.namePlaceholder")}
          data-testid="zone-name"
          onChange={(event) => change({ label: event.target.value })}
          onKeyDown={(event) => {
            if (event.key === "Enter" && draft.label.trim() !== "") onSave(draft);
          }}
        />
      </label>
      <div className="field">
        <span className="field__caption">{t("calendar:zones.color")}</span>
        <RadioGroup
          className="zone-form__swatches chip-row"
          label={t("calendar:zones.color")}
          options={ZONE_COLORS}
          value={draft.color}
          onChange={(color) => change({ color })}
          optionClass={(color) => `zone-swatch cal-zone--${color}`}
          chosenClass="is-selected"
          nameOf={colorName}
        />
      </div>
      <div className="zone-form__row">
        <span className="field__caption">{t("calendar:zones.allDay")}</span>
        <Toggle
          value={draft.allDay}
          onChange={(allDay) => change({ allDay })}
          ariaLabel={t(draft.allDay ? "calendar:zones.disableAllDay" : "calendar:zones.enableAllDay")}
        />
      </div>
      {!draft.allDay && (
        <div className="field">
          <span className="field__caption">{t("calendar:zones.timeRange")}</span>
          <div className="zone-form__times" data-arrows="horizontal">
            <TimePicker value={draft.startTime} onChange={(startTime) => change({ startTime: startTime || "09:00" })} clearable={false} />
            <span>{t("calendar:zones.to")}</span>
            <TimePicker value={draft.endTime} onChange={(endTime) => change({ endTime: endTime || "17:00" })} clearable={false} />
          </div>
        </div>
      )}
      <div className="field">
        <span className="field__caption">{t("calendar:zones.days")}</span>
        <div className="zone-form__days chip-row" data-arrows="horizontal">
          {WEEKDAYS_IN_ORDER.map((day) => {
            const on = draft.daysOfWeek.includes(day);
            return (
              <button
                key={day}
                type="button"
                aria-pressed={on}
                className={classNames("day-toggle", on && "is-on")}
                onClick={() =>
                  change({ daysOfWeek: on ? draft.daysOfWeek.filter((d) => d !== day) : [...draft.daysOfWeek, day].sort((a, b) => a - b) })
                }
              >
                {weekdayName(day, "short")}
              </button>
            );
          })}
        </div>
      </div>
      <div className="zone-form__row">
        <span className="field__caption">
          {t("calendar:zones.blocksTasks")}
          <small>{t("calendar:zones.blocksHint")}</small>
        </span>
        <Toggle
          value={draft.blocksAutoPlacement}
          onChange={(blocksAutoPlacement) => change({ blocksAutoPlacement })}
          ariaLabel={t(draft.blocksAutoPlacement ? "calendar:zones.allowTasks" : "calendar:zones.blockTasks")}
        />
      </div>
      <div className="zone-form__actions" data-arrows="horizontal">
        <button type="button" className="button" onClick={onCancel}>
          {t("calendar:zones.cancel")}
        </button>
        <button
          type="button"
          className="button button--primary"
          data-testid="zone-save"
          disabled={draft.label.trim() === ""}
          onClick={() => onSave(draft)}
        >
          {t("calendar:zones.save")}
        </button>
      </div>
    </div>
  );
}

export function ZonesPanel({ zones, onClose }: { zones: Zone[]; onClose(): void }) {
  const [editing, setEditing] = useState<string | "new" | null>(null);
  const save = (draft: Draft) => {
    if (editing === "new") saveZones([...readZones(), makeZone(draft)]);
    else if (editing) updateZone(editing, draft);
    setEditing(null);
  };
  const remove = (zone: Zone) => {
    if (editing === zone.id) setEditing(null);
    deleteZone(zone.id);
  };
  return (
    <Dialog label={t("calendar:zones.title")} onClose={onClose} placement="right" className="cal-side-panel cal-zones-panel">
      <div className="cal-side-panel__head">
        <div>
          <div className="eyebrow">{t("calendar:zones.eyebrow")}</div>
          <h2 className="cal-side-panel__title">{t("calendar:zones.title")}</h2>
        </div>
        <div className="cal-side-panel__actions" data-region data-arrows="horizontal">
          {editing === null && (
            <button type="button" className="button" data-testid="zones-add" onClick={() => setEditing("new")}>
              {t("calendar:zones.add")}
            </button>
          )}
          <button type="button" className="button" onClick={onClose}>
            {t("calendar:zones.close")}
          </button>
        </div>
      </div>
      {zones.length === 0 && editing === null && (
        <div className="cal-side-panel__empty" data-region>
          <strong>{t("calendar:zones.emptyTitle")}</strong>
          <span>{t("calendar:zones.emptyBody")}</span>
          <button type="button" className="button button--primary" onClick={() => setEditing("new")}>
            {t("calendar:zones.addZone")}
          </button>
        </div>
      )}
      <div className="zone-list" data-region data-arrows="vertical">
        {zones.map((zone) =>
          editing === zone.id ? (
            <ZoneForm key={zone.id} initial={zone} onCancel={() => setEditing(null)} onSave={save} />
          ) : (
            <div key={zone.id} className="zone-card" data-testid="zone-card" data-arrows="horizontal">
              <span className={classNames("zone-card__stripe", `cal-zone--${zone.color}`)} />
              <div className="zone-card__body">
                <div className="zone-card__top">
                  <span className="zone-card__label">{zone.label}</span>
                  {zone.blocksAutoPlacement && <span className="zone-card__badge">{t("calendar:zones.blocks")}</span>}
                  <span className="zone-card__spacer" />
                  <button type="button" className="button button--small" onClick={() => setEditing(zone.id)}>
                    {t("calendar:zones.edit")}
                  </button>
                  <button
                    type="button"
                    className="icon-button icon-button--sm"
                    aria-label={t("calendar:zones.delete", { label: zone.label })}
                    onClick={() => remove(zone)}
                  >
                    ×
                  </button>
                </div>
                <div className="zone-card__meta">
                  {zone.allDay
                    ? t("calendar:zones.allDay")
                    : t("calendar:zones.range", { start: timeLabel(zone.startTime), end: timeLabel(zone.endTime) })}
                </div>
                <div className="zone-card__meta">{daysText(zone.daysOfWeek)}</div>
              </div>
            </div>
          ),
        )}
        {editing === "new" && <ZoneForm initial={newDraft()} onCancel={() => setEditing(null)} onSave={save} />}
      </div>
    </Dialog>
  );
}
