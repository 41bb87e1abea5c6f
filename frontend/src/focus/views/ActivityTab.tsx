// The Activity tab: today's programs and sites with their categories, and the distraction budget.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import type { ActivityCategory } from "../../bridge/commandTable";
import { Card } from "../../widgets/Card";
import { ProgressBar } from "../../widgets/ProgressBar";
import { formatFocusDuration, setAppCategory } from "../focusApi";
import { categoryKey, listedRows, type FocusPageData, type LedgerRow } from "../focusPageData";

const CHOICES: ActivityCategory[] = ["focus", "neutral", "distracting"];

export const rowName = (row: Pick<LedgerRow, "displayName" | "app" | "detail">) =>
  (row.displayName || row.app) + (row.detail ? ` · ${row.detail}` : "");

function CategoryMenu({ row, onPick }: { row: LedgerRow; onPick(category: ActivityCategory): void }) {
  const [open, setOpen] = useState(false);
  const pick = (category: ActivityCategory) => {
    setOpen(false);
    onPick(category);
  };
  return (
    <div className="focus-category">
      <button type="button" className="focus-chip" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen((value) => !value)}>
        {row.unsorted ? t("focus:activity.toTriage") : t(`focus:activity.categories.${row.category}`)}
      </button>
      {open && (
        <div className="focus-category__menu" role="menu">
          {CHOICES.map((category) => (
            <button key={category} type="button" role="menuitem" onClick={() => pick(category)}>
              {!row.unsorted && row.category === category ? "✓ " : ""}
              {t(`focus:activity.categories.${category}`)}
            </button>
          ))}
          <button type="button" role="menuitem" onClick={() => pick("ignored")}>
            {t("focus:activity.ignore")}
          </button>
        </div>
      )}
    </div>
  );
}

export function ActivityTab({ data, onChanged }: { data: FocusPageData; onChanged(): void }) {
  const [triage, setTriage] = useState(false);
  const rows = listedRows(data.ledger);
  const unsorted = rows.filter((row) => row.unsorted);
  const shown = triage ? unsorted : rows;
  const largest = Math.max(1, ...shown.map((row) => row.seconds));
  const recategorise = (row: LedgerRow, category: ActivityCategory) => {
    if (!row.unsorted && row.category === category) return;
    setAppCategory(categoryKey(row), category).then(onChanged, () => {});
  };
  return (
    <div className="focus-activity">
      <Card>
        <div className="focus-card__head">
          <h3>{triage ? t("focus:activity.triageTitle") : t("focus:activity.title")}</h3>
          {(unsorted.length > 0 || triage) && (
            <button type="button" className="button button--ghost" onClick={() => setTriage((value) => !value)}>
              {triage ? t("focus:activity.showAll") : t("focus:activity.triage", { count: unsorted.length })}
            </button>
          )}
        </div>
        {shown.length === 0 ? (
          <p className="focus-hint">{t("focus:activity.empty")}</p>
        ) : (
          <ul className="focus-ledger" data-testid="focus-ledger">
            {shown.map((row) => (
              <li key={`${row.app}|${row.detail ?? ""}`} className="focus-ledger__row">
                <span className="focus-ledger__name">{rowName(row)}</span>
                <ProgressBar value={(row.seconds / largest) * 100} color={row.category === "distracting" ? "rose" : "sage"} />
                <span className="focus-ledger__time">{formatFocusDuration(row.seconds)}</span>
                <CategoryMenu row={row} onPick={(category) => recategorise(row, category)} />
              </li>
            ))}
          </ul>
        )}
      </Card>
      <Card>
        <h3>{t("focus:activity.budget")}</h3>
        <p className="focus-budget">
          {formatFocusDuration(data.distractionSpentSeconds)} {t("focus:activity.of")} {formatFocusDuration(data.distractionBudgetSeconds)}
        </p>
        <ProgressBar
          value={data.distractionBudgetSeconds > 0 ? (data.distractionSpentSeconds / data.distractionBudgetSeconds) * 100 : 0}
          color="amber"
        />
        <p className="focus-hint">{t("focus:activity.budgetNote")}</p>
      </Card>
    </div>
  );
}
