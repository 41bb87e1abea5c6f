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
import { CURRENCIES, currencyCell, setCurrency, type CurrencyCode } from "./currency";
import { Row } from "./SettingsParts";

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

function SwatchChip({
  name,
  swatches,
  dark,
  active,
  onClick,
  testId,
}: {
  name: string;
  swatches: Swatches;
  dark: boolean;
  active: boolean;
  onClick: () => void;
  testId: string;
}) {
  return (
    <button
      type="button"
      className={classNames("swatch-chip", active && "is-active")}
      aria-label={name}
      aria-pressed={active}
      onClick={onClick}
      data-testid={testId}
    >
      <span className="swatch-chip__swatches">
        {(dark ? swatches.dark : swatches.light).map((colour, i) => (
          <span key={i} style={{ background: colour }} />
        ))}
      </span>
      <span className="swatch-chip__name">{name}</span>
    </button>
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
            <label className="field">
              <span className="field__label">{t("settings:uisection.lightAt")}</span>
              <input
                className="input"
                type="time"
                value={formatTimeOfDay(schedule.lightAt)}
                onChange={(e) => changeBoundary("lightAt", e.target.value)}
              />
            </label>
            <label className="field">
              <span className="field__label">{t("settings:uisection.darkAt")}</span>
              <input
                className="input"
                type="time"
                value={formatTimeOfDay(schedule.darkAt)}
                onChange={(e) => changeBoundary("darkAt", e.target.value)}
              />
            </label>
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
      <div className="settings-group">
        <div className="settings-row__label">{t("settings:uisection.colourTheme")}</div>
        <div className="settings-row__hint">{t("settings:uisection.setsTheAccent")}</div>
        <div className="swatch-grid" data-arrows="horizontal">
          {COLOUR_THEMES.map((theme) => (
            <SwatchChip
              key={theme.id}
              testId={`colour-theme-${theme.id}`}
              name={tOr(`settings:themePalette.${theme.id}.name`, theme.name)}
              swatches={theme}
              dark={dark}
              active={colourThemeCell.read() === theme.id}
              onClick={() => {
                setThemePalette(theme.id);
                rerender();
              }}
            />
          ))}
        </div>
      </div>
      <div className="settings-group">
        <div className="settings-row__label">{t("settings:uisection.palette")}</div>
        <div className="settings-row__hint">{t("settings:uisection.tintsBackgroundsAndCards")}</div>
        <div className="swatch-grid" data-arrows="horizontal">
          {PALETTES.map((palette) => (
            <SwatchChip
              key={palette.id}
              testId={`palette-${palette.id}`}
              name={tOr(`settings:palette.${palette.id}`, palette.name)}
              swatches={palette}
              dark={dark}
              active={paletteCell.read() === palette.id}
              onClick={() => {
                setPalette(palette.id);
                rerender();
              }}
            />
          ))}
        </div>
      </div>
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
