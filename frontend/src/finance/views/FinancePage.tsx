// The finance page: the dashboard, the items, goals and settings tabs, the forms they
// open and the what-if editor; it keeps the ledger of past occurrences up to date.
import { useEffect, useMemo, useState } from "react";
import { t } from "../../appearance/i18n";
import type { PageProps } from "../../frame/pageTypes";
import { PillTabs } from "../../widgets/PillTabs";
import { uniqueCategoryNames } from "../balances";
import type { FinanceEntry, SavingsGoal } from "../financeDoc";
import { useFinance } from "../financeStore";
import { Dashboard } from "./Dashboard";
import { EntryForm, GoalForm } from "./FinanceForms";
import { GoalsTab } from "./GoalsTab";
import { IncomeExpenses } from "./IncomeExpenses";
import { SettingsTab } from "./SettingsTab";
import { WhatIfOverlay } from "./WhatIfOverlay";
import "./finance.css";

type Tab = "dashboard" | "io" | "goals" | "settings";
type Editing<T> = { record: T | null; prefill?: string } | null;
const TABS: Tab[] = ["dashboard", "io", "goals", "settings"];

export default function FinancePage(_: PageProps) {
  const finance = useFinance();
  const [tab, setTab] = useState<Tab>("dashboard");
  const [entryEdit, setEntryEdit] = useState<Editing<FinanceEntry>>(null);
  const [goalEdit, setGoalEdit] = useState<Editing<SavingsGoal>>(null);
  const [whatIf, setWhatIf] = useState(false);
  const { entries, settings, transactions, budgets, loaded } = finance;

  useEffect(() => {
    if (loaded) finance.keepLedger();
  }, [loaded, entries, transactions]);

  const categoryOptions = useMemo(() => uniqueCategoryNames(budgets.map((b) => b.name)), [budgets]);
  const entryForm = entryEdit && (
    <EntryForm
      variant="entry"
      item={entryEdit.record}
      prefillDate={entryEdit.prefill}
      items={entries}
      categoryOptions={categoryOptions}
      categoryLooks={budgets}
      hiddenCategories={settings.hiddenCategories}
      onClose={() => setEntryEdit(null)}
      onSave={(entry) => {
        finance.upsertSubscription(entry);
        setEntryEdit(null);
      }}
      onDelete={(id) => {
        finance.removeSubscription(id);
        setEntryEdit(null);
      }}
    />
  );
  const goalForm = goalEdit && (
    <GoalForm
      variant="entry"
      goal={goalEdit.record}
      onClose={() => setGoalEdit(null)}
      onSave={(goal) => {
        finance.upsertGoal(goal);
        setGoalEdit(null);
      }}
      onDelete={(id) => {
        finance.removeGoal(id);
        setGoalEdit(null);
      }}
    />
  );

  return (
    <div className="page finance-page" data-testid="page-finance" data-loaded={loaded}>
      <header className="finance-page__header">
        <h1>{t("finance:page.title")}</h1>
        {tab === "io" && (
          <button type="button" className="button button--primary" data-testid="finance-add" onClick={() => setEntryEdit({ record: null })}>
            {t("finance:page.add")}
          </button>
        )}
        {tab === "goals" && (
          <button
            type="button"
            className="button button--primary"
            data-testid="finance-add-goal"
            onClick={() => setGoalEdit({ record: null })}
          >
            {t("finance:page.addGoal")}
          </button>
        )}
      </header>
      <PillTabs
        value={tab}
        onChange={setTab}
        ariaLabel={t("finance:page.title")}
        options={TABS.map((value) => ({ value, label: t(`finance:page.tabs.${value}`) }))}
      />
      {!loaded ? (
        <p className="finance-muted">{t("finance:page.loading")}</p>
      ) : tab === "dashboard" ? (
        <Dashboard onWhatIf={() => setWhatIf(true)} onDay={(date) => setEntryEdit({ record: null, prefill: date })} />
      ) : tab === "io" ? (
        <IncomeExpenses onAdd={() => setEntryEdit({ record: null })} onOpen={(record) => setEntryEdit({ record })} />
      ) : tab === "goals" ? (
        <GoalsTab onAdd={() => setGoalEdit({ record: null })} onOpen={(record) => setGoalEdit({ record })} />
      ) : (
        <SettingsTab />
      )}
      {entryForm}
      {goalForm}
      {whatIf && (
        <WhatIfOverlay
          actual={finance}
          onClose={() => setWhatIf(false)}
          onApply={(doc) => finance.replaceAll(doc)}
          onSaveSnapshot={finance.upsertSnapshot}
          onDeleteSnapshot={finance.removeSnapshot}
        />
      )}
    </div>
  );
}
