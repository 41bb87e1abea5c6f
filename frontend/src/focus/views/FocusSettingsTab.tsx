// The Settings tab: daily targets, background tracking, hidden programs and wiping the activity.
import { useCallback, useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import type { FocusRollupSettings } from "../../bridge/commandTable";
import { Card } from "../../widgets/Card";
import { Toggle } from "../../widgets/Toggle";
import { clearAppCategory, getAppCategories, getRollupSettings, saveRollupSettings, wipeActivity } from "../focusApi";
import { Field } from "../../widgets/forms";

/** Minutes typed into a target field, as stored seconds; anything else is not taken. */
export function targetSeconds(text: string): number | null {
  if (text.trim() === "") return null;
  const minutes = Number(text);
  return Number.isFinite(minutes) && minutes >= 0 ? Math.round(minutes * 60) : null;
}

function TargetField({ label, seconds, onSave }: { label: string; seconds: number; onSave(seconds: number): void }) {
  const [text, setText] = useState(String(Math.round(seconds / 60)));
  useEffect(() => setText(String(Math.round(seconds / 60))), [seconds]);
  return (
    <Field label={label}>
      <input
        className="field__input"
        type="number"
        min={0}
        value={text}
        onChange={(event) => {
          setText(event.target.value);
          const next = targetSeconds(event.target.value);
          if (next !== null) onSave(next);
        }}
      />
    </Field>
  );
}

export function FocusSettingsTab({ onWiped }: { onWiped(): void }) {
  const [settings, setSettings] = useState<Required<FocusRollupSettings> | null>(null);
  const [hidden, setHidden] = useState<string[]>([]);
  const [confirming, setConfirming] = useState(false);
  const [wiping, setWiping] = useState(false);

  const loadHidden = useCallback(
    () =>
      getAppCategories().then(
        (entries) => setHidden(entries.filter((entry) => entry.category === "ignored").map((entry) => entry.key)),
        () => {},
      ),
    [],
  );
  useEffect(() => {
    getRollupSettings().then(setSettings, () => {});
    void loadHidden();
  }, [loadHidden]);

  const save = (patch: FocusRollupSettings) => {
    if (!settings) return;
    const next = { ...settings, ...patch };
    setSettings(next);
    saveRollupSettings(next).then(setSettings, () => {});
  };

  const wipe = async () => {
    setWiping(true);
    await wipeActivity().catch(() => {});
    setWiping(false);
    setConfirming(false);
    onWiped();
  };

  if (!settings) return null;
  return (
    <div className="focus-settings" data-testid="focus-settings">
      <Card>
        <h3>{t("focus:prefs.targets")}</h3>
        <TargetField label={t("focus:prefs.goal")} seconds={settings.goalSeconds} onSave={(goalSeconds) => save({ goalSeconds })} />
        <TargetField
          label={t("focus:prefs.budget")}
          seconds={settings.distractionBudgetSeconds}
          onSave={(distractionBudgetSeconds) => save({ distractionBudgetSeconds })}
        />
      </Card>
      <Card>
        <h3>{t("focus:prefs.privacy")}</h3>
        <div className="focus-settings__row">
          <span>{t("focus:prefs.track")}</span>
          <Toggle
            value={settings.trackingEnabled}
            onChange={(trackingEnabled) => save({ trackingEnabled })}
            ariaLabel={t("focus:prefs.track")}
          />
        </div>
      </Card>
      <Card>
        <h3>{t("focus:prefs.hidden")}</h3>
        <p className="focus-hint">{t("focus:prefs.hiddenNote")}</p>
        {hidden.length === 0 ? (
          <p className="focus-hint">{t("focus:prefs.nothingHidden")}</p>
        ) : (
          <ul className="focus-ledger">
            {hidden.map((key) => (
              <li key={key} className="focus-settings__row">
                <span>{key}</span>
                <button type="button" className="button button--ghost" onClick={() => clearAppCategory(key).then(loadHidden, () => {})}>
                  {t("focus:prefs.unhide")}
                </button>
              </li>
            ))}
          </ul>
        )}
      </Card>
      <Card>
        <h3>{t("focus:prefs.danger")}</h3>
        <p className="focus-hint">{t("focus:prefs.dangerNote")}</p>
        {confirming ? (
          <div className="focus-session__actions">
            <button type="button" className="button button--danger" disabled={wiping} onClick={() => void wipe()}>
              {wiping ? t("focus:prefs.wiping") : t("focus:prefs.confirmWipe")}
            </button>
            <button type="button" className="button button--ghost" disabled={wiping} onClick={() => setConfirming(false)}>
              {t("focus:prefs.cancel")}
            </button>
          </div>
        ) : (
          <button type="button" className="button button--danger-ghost" onClick={() => setConfirming(true)}>
            {t("focus:prefs.wipe")}
          </button>
        )}
      </Card>
    </div>
  );
}
