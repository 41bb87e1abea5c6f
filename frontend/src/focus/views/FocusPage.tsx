// The focus page: start a focus block, and see where the day's and the week's time went.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { PillTabs } from "../../widgets/PillTabs";
import { useFocusData } from "../useFocusData";
import { ActivityTab } from "./ActivityTab";
import { FocusSettingsTab } from "./FocusSettingsTab";
import { InsightsTab } from "./InsightsTab";
import { NowTab } from "./NowTab";
import "./focus.css";

type Tab = "now" | "activity" | "insights" | "settings";

export default function FocusPage() {
  const [tab, setTab] = useState<Tab>("now");
  const { data, loaded, reload } = useFocusData();
  const refresh = () => void reload();
  return (
    <div className="page focus-page" data-testid="page-focus">
      <header className="focus-page__header">
        <h1 className="focus-page__title">
          {t("focus:page.title")} <span className="focus-page__tracking">{t("focus:page.tracking")}</span>
        </h1>
        <PillTabs
          value={tab}
          onChange={setTab}
          ariaLabel={t("focus:page.tabs")}
          options={[
            { value: "now", label: t("focus:page.now") },
            { value: "activity", label: t("focus:page.activity") },
            { value: "insights", label: t("focus:page.insights") },
            { value: "settings", label: t("focus:page.settings"), dividerBefore: true },
          ]}
        />
      </header>
      {!loaded && tab !== "settings" && (
        <p className="focus-hint" data-testid="focus-sample">
          {t("focus:page.sampleNote")}
        </p>
      )}
      {tab === "now" && <NowTab data={data} onSessionEnded={refresh} />}
      {tab === "activity" && <ActivityTab data={data} onChanged={refresh} />}
      {tab === "insights" && <InsightsTab data={data} />}
      {tab === "settings" && <FocusSettingsTab onWiped={refresh} />}
    </div>
  );
}
