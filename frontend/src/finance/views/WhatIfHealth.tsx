// The what-if Health tab: the scenario's grade, runway, lowest point, top expense and
// what would improve it.
import { formatNumber, formatPercent } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { spendByCategory } from "../balances";
import { shortDayLabel } from "../dates";
import type { FinanceEntry } from "../financeDoc";
import { formatMoney } from "../money";
import { monthlyEquivalent } from "../recurrence";
import { cheapestRecurring, healthGrade, savingsRate, type Outcome } from "../scenario";

const money0 = (value: number) => formatMoney(value, { decimals: 0 });

interface Props {
  scenarioName: string;
  outcome: Outcome;
  entries: readonly FinanceEntry[];
  hasChanges: boolean;
  endDelta: number;
  onPause(ids: string[]): void;
}

export function WhatIfHealth({ scenarioName, outcome, entries, hasChanges, endDelta, onPause }: Props) {
  const { monthlyIncome: income, monthlyCommitted: committed } = outcome.model;
  const rate = savingsRate(income, committed);
  const grade = healthGrade(rate);
  const lowest = outcome.lowestBalance;
  const lowestDate = lowest.date ? t("finance:whatif.around", { date: shortDayLabel(lowest.date) }) : t("finance:whatif.today");
  const top = spendByCategory(entries, income)[0];
  const cheapest = cheapestRecurring(entries);
  const frees = cheapest.reduce((total, entry) => total + monthlyEquivalent(entry), 0);
  const tiles = [
    { label: t("finance:health.savingsRate"), value: formatPercent(rate), sub: t("finance:health.savingsRateSub") },
    {
      label: t("finance:health.runway"),
      value:
        committed === 0
          ? "∞"
          : t("finance:health.runwayValue", {
              months: formatNumber(outcome.endBalance / committed, { minimumFractionDigits: 1, maximumFractionDigits: 1 }),
            }),
      sub: t("finance:health.runwaySub"),
    },
    { label: t("finance:health.lowestPoint"), value: money0(lowest.balance), sub: lowestDate, rose: lowest.balance < 400 },
    {
      label: t("finance:health.topExpense"),
      value: top ? formatPercent(top.pctOfSpend) : "—",
      sub: top
        ? t("finance:health.topExpenseSub", { category: top.name.toLowerCase(), amount: money0(top.amount) })
        : t("finance:health.noSpend"),
    },
  ];
  const thin = t("finance:health.thinHint", {
    date: lowest.date ? shortDayLabel(lowest.date) : t("finance:whatif.today"),
    amount: money0(lowest.balance),
    aside: money0(Math.max(500, committed)),
  });
  const closing = !hasChanges
    ? t("finance:health.keepHint", { percent: rate, amount: money0(Math.max(50, (income - committed) * 0.1)) })
    : t(endDelta >= 0 ? "finance:health.higherHint" : "finance:health.lowerHint", { amount: money0(Math.abs(endDelta)) });
  return (
    <section className="finance-card" data-testid="whatif-health">
      <h2>{t("finance:health.heading")}</h2>
      <span className="finance-muted">{t("finance:health.reads", { scenario: scenarioName })}</span>
      <div className="finance-card">
        <small className="finance-muted">{t("finance:health.card")}</small>
        <strong>
          {grade.letter} · {grade.label}
        </strong>
        <span>{grade.text}</span>
      </div>
      <div className="whatif__tiles whatif__tiles--two">
        {tiles.map((tile) => (
          <div key={tile.label} className="finance-card whatif__tile" data-testid="whatif-health-tile">
            <small className="finance-muted">{tile.label}</small>
            <strong className={tile.rose ? "tone-rose" : undefined}>{tile.value}</strong>
            <small className="finance-muted">{tile.sub}</small>
          </div>
        ))}
      </div>
      <h3>{t("finance:health.improve")}</h3>
      <ol className="whatif__hints" data-testid="whatif-hints">
        {frees > 0 && (
          <li>
            {t("finance:health.pauseHint", {
              names: cheapest.map((entry) => entry.merchant).join(t("finance:health.and")),
              amount: money0(frees),
              six: money0(frees * 6),
            })}{" "}
            <button type="button" className="finance-chip" onClick={() => onPause(cheapest.map((entry) => entry.id))}>
              {t("finance:health.apply")}
            </button>
          </li>
        )}
        <li>{thin}</li>
        <li>{closing}</li>
      </ol>
    </section>
  );
}
