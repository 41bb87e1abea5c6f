// Settings ▸ Focus: the focus guard's settings, kept by the native focus mode.
import { useEffect, useRef, useState } from "react";
import { t } from "../appearance/i18n";
import { invoke, logFailure } from "../bridge/commands";
import { RadioGroup } from "../widgets/RadioGroup";
import { Toggle } from "../widgets/Toggle";
import { Collapsible, DeferredInput, PanelTitle, Row } from "../widgets/SettingsRows";
import { addFragment, DEFAULT_FOCUS_SETTINGS, normalizeFocusSettings, type FocusGuardSettings } from "../focus/guardSettings";

const tx = (key: string, options?: Record<string, unknown>) => t(`prefs:focus.${key}`, options);

type ListField = "allowProcesses" | "allowHosts" | "blockProcesses" | "blockHosts";

/** A number field's value; one that holds no number counts as 0 and the native side validates. */
const numberOf = (text: string) => {
  const value = Number(text);
  return text.trim() !== "" && Number.isFinite(value) ? value : 0;
};

function FragmentList({ field, values, onChange }: { field: ListField; values: string[]; onChange: (next: string[]) => void }) {
  const [typed, setTyped] = useState("");
  const add = () => {
    onChange(addFragment(values, typed));
    setTyped("");
  };
  return (
    <div className="fragment-list" data-testid={`focus-${field}`}>
      <div className="settings-row__label">{tx(`${field}.title`)}</div>
      <div className="settings-row__hint">{tx(`${field}.hint`)}</div>
      <div className="chip-list chip-list--start" data-arrows="horizontal">
        {values.length === 0 && <span className="settings-row__hint">{tx("none")}</span>}
        {values.map((value) => (
          <button
            key={value}
            type="button"
            className="removable-chip"
            aria-label={tx("remove", { value })}
            onClick={() => onChange(values.filter((item) => item !== value))}
          >
            <code>{value}</code>
            <span aria-hidden="true">×</span>
          </button>
        ))}
      </div>
      <div className="settings-inline">
        <input
          className="input"
          value={typed}
          placeholder={tx(`${field}.placeholder`)}
          aria-label={tx(`${field}.title`)}
          onChange={(e) => setTyped(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              add();
            }
          }}
        />
        <button type="button" className="button button--ghost" onClick={add}>
          {tx("add")}
        </button>
      </div>
    </div>
  );
}

function ChoiceCards<T extends string>({
  value,
  options,
  onChange,
  label,
}: {
  value: T;
  options: readonly T[];
  onChange: (value: T) => void;
  label: string;
}) {
  return (
    <RadioGroup
      className="choice-cards"
      label={label}
      options={options}
      value={value}
      onChange={onChange}
      optionClass="option-tile choice-card"
    >
      {(option) => (
        <>
          <span className="choice-card__title">{tx(`${option}.title`)}</span>
          <span className="choice-card__detail">{tx(`${option}.detail`)}</span>
        </>
      )}
    </RadioGroup>
  );
}

export function FocusSection() {
  const [settings, setSettings] = useState(DEFAULT_FOCUS_SETTINGS);
  const latest = useRef(settings);
  latest.current = settings;

  useEffect(() => {
    let live = true;
    invoke("focus_get_settings").then(
      (stored) => live && setSettings(normalizeFocusSettings(stored)),
      (error) => console.warn("[zintra] read focus settings failed:", error),
    );
    return () => {
      live = false;
    };
  }, []);

  const change = (patch: Partial<FocusGuardSettings>) => {
    const next = { ...latest.current, ...patch };
    latest.current = next;
    setSettings(next);
    logFailure(invoke("focus_save_settings", { settings: { ...next } }), "save focus settings");
  };
  const numberRow = (field: keyof FocusGuardSettings, unit?: string, hint?: string) => (
    <Row label={tx(`${field}.title`)} hint={hint}>
      <span className="settings-inline">
        <DeferredInput
          type="number"
          value={String(settings[field])}
          ariaLabel={tx(`${field}.title`)}
          onCommit={(text) => change({ [field]: numberOf(text) })}
        />
        {unit && <span className="settings-inline__word">{unit}</span>}
      </span>
    </Row>
  );

  return (
    <div className="settings-section" data-testid="settings-focus">
      <PanelTitle>{tx("focusGuard")}</PanelTitle>
      <Row label={tx("guardSessions")} hint={tx("guardSessionsHint")}>
        <Toggle value={settings.enabled} ariaLabel={tx("guardSessions")} onChange={(enabled) => change({ enabled })} />
      </Row>
      {numberRow("defaultSessionMinutes", t("prefs:common.min"))}
      <PanelTitle>{tx("howHard")}</PanelTitle>
      <ChoiceCards
        label={tx("howHard")}
        value={settings.interventionMode}
        options={["soft", "medium", "hard"] as const}
        onChange={(interventionMode) => change({ interventionMode })}
      />
      <PanelTitle>{tx("nudgeLooks")}</PanelTitle>
      <ChoiceCards
        label={tx("nudgeLooks")}
        value={settings.nudgeStyle}
        options={["chat", "card"] as const}
        onChange={(nudgeStyle) => change({ nudgeStyle })}
      />
      <PanelTitle>{tx("fineTuning")}</PanelTitle>
      <Collapsible title={tx("alwaysNever")}>
        {(["allowProcesses", "allowHosts", "blockProcesses", "blockHosts"] as const).map((field) => (
          <FragmentList key={field} field={field} values={settings[field]} onChange={(next) => change({ [field]: next })} />
        ))}
      </Collapsible>
      <Collapsible title={tx("sensitivity")}>
        {numberRow("scoreThreshold", undefined, tx("scoreThreshold.hint"))}
        {numberRow("previewThreshold", undefined, tx("previewThreshold.hint"))}
        {numberRow("cooldownMinutes", t("prefs:common.min"))}
        {numberRow("maxNudgesPerSession")}
        {numberRow("pollIntervalSeconds", tx("sec"), tx("pollIntervalSeconds.hint"))}
      </Collapsible>
    </div>
  );
}
