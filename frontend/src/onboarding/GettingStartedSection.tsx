import { t } from "../appearance/i18n";
import { closeSettings } from "../frame/overlays";
import { PanelTitle, Row } from "../widgets/SettingsRows";
import { openTour, readOnboarding } from "./onboarding";
import { STEPS } from "./TourOverlay";

const tx = (key: string, options?: Record<string, unknown>) => t(`tour:settings.${key}`, options);

export function GettingStartedSection() {
  const record = readOnboarding();
  const { workKind, watch } = record.answers;
  return (
    <div className="settings-section" data-testid="settings-start">
      <PanelTitle>{tx("theTour")}</PanelTitle>
      <Row label={tx("shortScreens", { n: STEPS.length })}>
        <button
          type="button"
          className="button button--primary"
          data-testid="take-the-tour"
          onClick={() => {
            closeSettings();
            openTour();
          }}
        >
          {tx("takeTheTour")}
        </button>
      </Row>
      <PanelTitle>{tx("whatYouToldUs")}</PanelTitle>
      {record.completedVersion === 0 ? (
        <p className="settings-row__hint">{tx("nothingYet")}</p>
      ) : (
        <>
          <Row label={tx("timeSpentOn")}>
            <span data-testid="told-work">{workKind ? t(`tour:work.${workKind}.title`) : tx("notAnswered")}</span>
          </Row>
          <Row label={tx("keepingAnEye")}>
            <span data-testid="told-watch">
              {watch.length > 0 ? watch.map((item) => t(`tour:watch.${item}.title`)).join(", ") : tx("nothingExtra")}
            </span>
          </Row>
          <p className="settings-row__hint">{tx("onlyDecide")}</p>
        </>
      )}
    </div>
  );
}
