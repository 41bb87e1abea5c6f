import { useEffect, useState } from "react";
import { formatTimeOfDay, parseTimeOfDay } from "../appearance/format";
import { currentLocale, localeCell, LOCALES, setLocale, t, tOr } from "../appearance/i18n";
import { useLocale } from "../appearance/LocaleProvider";
import { COLOUR_THEMES, PALETTES, UI_SCALES, type Swatches, type Theme } from "../appearance/looks";
import {
  appliedTheme,
  colourThemeCell,
  paletteCell,
  setPalette,
  setTheme,
  setThemeMode,
  setThemePalette,
  setThemeSchedule,
  setUiScale,
  themeCell,
  themeModeCell,
  themeScheduleCell,
  uiScaleCell,
} from "../appearance/theme";
import { classNames } from "../widgets/classNames";
import { SegmentedTabs } from "../widgets/SegmentedTabs";
import { CURRENCIES, currencyCell, setCurrency, type CurrencyCode } from "../appearance/currency";
import { Row } from "../widgets/SettingsRows";
import { Field } from "../widgets/forms";

/** Follows the "dark" class of the document, whoever sets it. */
function useAppliedTheme(): Theme {
  const [theme, setThemeState] = useState<Theme>(appliedTheme);
  useEffect(() => {
    const observer = new MutationObserver(() => setThemeState(appliedTheme()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
    return () => observer.disconnect();
  }, []);
  return theme;
}

interface Look extends Swatches {
  id: string;
  name: string;
}

/** A row of swatch chips, one for each look, with the chosen one pressed. */
function SwatchGroup<L extends Look>(props: {
  label: string;
  hint: string;
  looks: readonly L[];
  testIdPrefix: string;
  nameOf: (look: L) => string;
  chosen: string;
  dark: boolean;
  onChoose: (id: L["id"]) => void;
}) {
  return (
    <div className="settings-group">
      <div className="settings-row__label">{props.label}</div>
      <div className="settings-row__hint">{props.hint}</div>
      <div className="swatch-grid" data-arrows="horizontal">
        {props.looks.map((look) => {
          const active = props.chosen === look.id;
          return (
            <button
              key={look.id}
              type="button"
              className={classNames("swatch-chip", active && "is-active")}
              aria-label={props.nameOf(look)}
              aria-pressed={active}
              onClick={() => props.onChoose(look.id)}
              data-testid={`${props.testIdPrefix}-${look.id}`}
            >
              <span className="swatch-chip__swatches">
                {(props.dark ? look.dark : look.light).map((colour, i) => (
                  <span key={i} style={{ background: colour }} />
                ))}
              </span>
              <span className="swatch-chip__name">{props.nameOf(look)}</span>
            </button>
          );
        })}
      </div>
    </div>
  );
}

/** A time of day at which the automatic theme switches. */
function BoundaryField({ label, minutes, onChange }: { label: string; minutes: number; onChange: (text: string) => void }) {
  return (
    <Field label={label}>
      <input className="input" type="time" value={formatTimeOfDay(minutes)} onChange={(e) => onChange(e.target.value)} />
    </Field>
  );
}

export function AppearanceSection() {
  const [, refresh] = useState(0);
  const rerender = () => refresh((n) => n + 1);
  const shownTheme = useAppliedTheme();
  useLocale();
  // The stored choice; when its texts could not be loaded the interface is still in English.
  const chosenLocale = localeCell.read();
  const localeMissing = chosenLocale !== currentLocale();
  const mode = themeModeCell.read();
  const schedule = themeScheduleCell.read();
  const dark = shownTheme === "dark";
  const themeChoice = mode === "auto" ? "auto" : themeCell.read();

  const changeBoundary = (which: "lightAt" | "darkAt", text: string) => {
    const minutes = parseTimeOfDay(text);
    if (minutes === null) return;
    const other = which === "lightAt" ? schedule.darkAt : schedule.lightAt;
    if (minutes === other) return;
    setThemeSchedule({ ...schedule, [which]: minutes });
    rerender();
  };

  return (
    <div className="settings-section" data-testid="settings-appearance">
      <Row label={t("settings:uisection.theme")}>
        <SegmentedTabs
          value={themeChoice}
          ariaLabel={t("settings:uisection.theme")}
          options={[
            { value: "light", label: t("settings:uisection.light") },
            { value: "dark", label: t("settings:uisection.dark") },
            { value: "auto", label: t("settings:uisection.auto") },
          ]}
          onChange={(value) => {
            if (value === "auto") setThemeMode("auto");
            else setTheme(value);
            rerender();
          }}
        />
      </Row>
      {mode === "auto" && (
        <div className="settings-block">
          <div className="settings-row__label">{t("settings:uisection.switchByTimeOfDay")}</div>
          <div className="settings-row__hint">
            {t("settings:uisection.showingNowTimesAreLocal", { name: dark ? t("settings:uisection.dark") : t("settings:uisection.light") })}
          </div>
          <div className="settings-block__times">
            <BoundaryField
              label={t("settings:uisection.lightAt")}
              minutes={schedule.lightAt}
              onChange={(text) => changeBoundary("lightAt", text)}
            />
            <BoundaryField
              label={t("settings:uisection.darkAt")}
              minutes={schedule.darkAt}
              onChange={(text) => changeBoundary("darkAt", text)}
            />
          </div>
        </div>
      )}
      <Row label={t("settings:uisection.fontSize")}>
        <SegmentedTabs
          value={uiScaleCell.read()}
          ariaLabel={t("settings:uisection.fontSize")}
          options={UI_SCALES.map((scale) => ({ value: scale.id, label: tOr(`settings:fontSize.${scale.id}`, scale.label) }))}
          onChange={(value) => {
            setUiScale(value);
            rerender();
          }}
        />
      </Row>
      <SwatchGroup
        label={t("settings:uisection.colourTheme")}
        hint={t("settings:uisection.setsTheAccent")}
        looks={COLOUR_THEMES}
        testIdPrefix="colour-theme"
        nameOf={(theme) => tOr(`settings:themePalette.${theme.id}.name`, theme.name)}
        chosen={colourThemeCell.read()}
        dark={dark}
        onChoose={(id) => {
          setThemePalette(id);
          rerender();
        }}
      />
      <SwatchGroup
        label={t("settings:uisection.palette")}
        hint={t("settings:uisection.tintsBackgroundsAndCards")}
        looks={PALETTES}
        testIdPrefix="palette"
        nameOf={(palette) => tOr(`settings:palette.${palette.id}`, palette.name)}
        chosen={paletteCell.read()}
        dark={dark}
        onChoose={(id) => {
          setPalette(id);
          rerender();
        }}
      />
      <h3 className="settings-subhead">{t("settings:uisection.language")}</h3>
      <Row label={t("settings:uisection.displayLanguage")}>
        <select
          className="input select-native"
          data-testid="language-select"
          aria-label={t("settings:uisection.displayLanguage")}
          aria-describedby={localeMissing ? "language-load-failed" : undefined}
          value={chosenLocale}
          onChange={(e) => void setLocale(e.target.value).then(rerender)}
        >
          {LOCALES.map((entry) => (
            <option key={entry.code} value={entry.code}>
              {entry.name}
            </option>
          ))}
        </select>
        {localeMissing && (
          <div
            className="settings-row__hint settings-row__hint--warn"
            id="language-load-failed"
            role="alert"
            data-testid="language-load-failed"
          >
            {t("settings:uisection.languageLoadFailed")}
          </div>
        )}
      </Row>
      <h3 className="settings-subhead">{t("settings:uisection.currency")}</h3>
      <Row label={t("settings:uisection.displayCurrency")}>
        <select
          className="input select-native"
          data-testid="currency-select"
          aria-label={t("settings:uisection.displayCurrency")}
          value={currencyCell.read()}
          onChange={(e) => {
            setCurrency(e.target.value as CurrencyCode);
            rerender();
          }}
        >
          {CURRENCIES.map((currency) => (
            <option key={currency.code} value={currency.code}>
              {tOr(`settings:currency.${currency.code}`, currency.label)}
            </option>
          ))}
        </select>
      </Row>
    </div>
  );
}
