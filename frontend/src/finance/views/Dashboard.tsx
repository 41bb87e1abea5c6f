// The dashboard: the month in one line, where the balance is heading, where the money
// goes and what is due in the next thirty days.
import { categoryName } from "./categoryName";
import { formatPercent } from "../../appearance/format";
import { useMemo } from "react";
import { t } from "../../appearance/i18n";
import { isBill } from "../bills";
import { balanceTimeline, monthlyModel, spendByCategory } from "../balances";
import { daysBetween, monthKey, shortDayLabel, todayKey } from "../dates";
import { useFinance } from "../financeStore";
import { formatMoney } from "../money";
import { monthAmount } from "../recurrence";
import { BalanceChart } from "./BalanceChart";
import { CategoryBadge } from "./CategoryBadge";

const money = (value: number, sign = false) => formatMoney(value, { decimals: 0, sign });

export function Dashboard({ onWhatIf, onDay }: { onWhatIf(): void; onDay(date: string): void }) {
  const { entries, goals, settings, transactions, budgets } = useFinance();
  const today = todayKey();
  const month = monthKey(today);
  const model = useMemo(() => monthlyModel(entries, goals, settings), [entries, goals, settings]);
  const categories = useMemo(() => spendByCategory(entries, model.monthlyIncome), [entries, model.monthlyIncome]);
  const timeline = useMemo(() => balanceTimeline({ transactions, entries, settings }), [transactions, entries, settings]);
  const oneOffs = (kind: "income" | "expense") =>
    entries
      .filter((e) => e.cadence === "once" && (e.kind === "income") === (kind === "income"))
      .reduce((total, e) => total + monthAmount(e, month), 0);
  const income = model.monthlyIncome + oneOffs("income");
  const committed = model.monthlyCommitted + model.monthlyGoals;
  const free = income - committed - oneOffs("expense");
  const negative = timeline.points.find((p) => !p.settled && p.balance < 0);
  const upcoming = entries.filter((e) => isBill(e) && e.nextCharge >= today).sort((a, b) => a.nextCharge.localeCompare(b.nextCharge));
  const soon = upcoming.filter((e) => daysBetween(today, e.nextCharge) <= 30);
  const largest = Math.max(0, ...categories.map((c) => c.amount));

  return (
    <div className="finance-dashboard">
      <section className="finance-card finance-month" data-testid="finance-month">
        <div className="finance-muted">{t(free >= 0 ? "finance:dashboard.free" : "finance:dashboard.over")}</div>
        <div className="finance-equation">
          <span>
            <small>{t("finance:dashboard.income")}</small>
            {money(income)}
          </span>
          −
          <span>
            <small>{t("finance:dashboard.committed")}</small>
            {money(committed)}
          </span>
          −
          <span>
            <small>{t("finance:dashboard.oneOffs")}</small>
            {money(oneOffs("expense"))}
          </span>
          =
          <span className={free >= 0 ? "tone-sage" : "tone-rose"}>
            <small>{t(free >= 0 ? "finance:dashboard.freeLabel" : "finance:dashboard.overLabel")}</small>
            {money(free, true)}
          </span>
        </div>
      </section>
      <section className="finance-card">
        <div className="finance-card__head">
          <div>
            <h2>{t("finance:dashboard.timeline")}</h2>
            <span className="finance-muted">{t("finance:dashboard.timelineByline")}</span>
          </div>
          <button type="button" className="button button--ghost" data-testid="open-whatif" onClick={onWhatIf}>
            {t("finance:dashboard.openWhatIf")}
          </button>
        </div>
        {negative && (
          <p className="finance-notice" role="status">
            {t("finance:dashboard.negative", { date: shortDayLabel(negative.date) })}
          </p>
        )}
        <BalanceChart timeline={timeline} empty={entries.length === 0 && transactions.length === 0} onDayClick={onDay} />
      </section>
      <div className="finance-columns">
        <section className="finance-card">
          <div className="finance-card__head">
            <div>
              <h2>{t("finance:dashboard.whereMoney")}</h2>
              <span className="finance-muted">{t("finance:dashboard.whereByline")}</span>
            </div>
            <span>
              {money(categories.reduce((total, c) => total + c.amount, 0))}{" "}
              <small className="finance-muted">{t("finance:dashboard.perMonth")}</small>
            </span>
          </div>
          {categories.length === 0 ? (
            <p className="finance-muted">{t("finance:dashboard.noCategories")}</p>
          ) : (
            categories.map((row) => (
              <div key={row.name} className="finance-category">
                <span className="finance-row">
                  <CategoryBadge looks={budgets} name={row.name} />
                  {categoryName(row.name)}
                </span>
                <span>
                  {money(row.amount)} · {formatPercent(row.pctOfSpend)}
                </span>
                <span className="finance-bar">
                  <i style={{ width: `${Math.max(4, (row.amount / largest) * 100)}%` }} />
                </span>
                {row.pctOfIncome > 0 && (
                  <small className="finance-muted">{t("finance:dashboard.ofIncome", { percent: Math.round(row.pctOfIncome) })}</small>
                )}
              </div>
            ))
          )}
        </section>
        <section className="finance-card">
          <div className="finance-card__head">
            <div>
              <h2>{t("finance:dashboard.upcoming")}</h2>
              <span className="finance-muted">{t("finance:dashboard.upcomingByline")}</span>
            </div>
          </div>
          {upcoming.length === 0 ? (
            <p className="finance-muted">{t("finance:dashboard.nothingDue")}</p>
          ) : (
            <>
              <p>
                <strong>{money(soon.reduce((total, e) => total + e.amount, 0))}</strong>{" "}
                <span className="finance-muted">{t("finance:dashboard.due30")}</span>
              </p>
              <div className="finance-due-line">
                {soon.map((bill) => {
                  const [date, amount] = [shortDayLabel(bill.nextCharge), money(bill.amount)];
                  return (
                    <i
                      key={bill.id}
                      style={{ left: `${(daysBetween(today, bill.nextCharge) / 30) * 100}%` }}
                      title={`${date}\n${t("finance:dashboard.dotTitle", { merchant: bill.merchant, amount })}`}
                      aria-label={t("finance:dashboard.dotLabel", { merchant: bill.merchant, amount, date })}
                    />
                  );
                })}
              </div>
              {soon.slice(0, 5).map((bill) => (
                <div key={bill.id} className="finance-row finance-row--spread">
                  <span>
                    {bill.merchant}
                    <small className="finance-muted">
                      {" "}
                      {shortDayLabel(bill.nextCharge)} · {categoryName(bill.category)}
                    </small>
                  </span>
                  <span>{money(bill.amount)}</span>
                </div>
              ))}
            </>
          )}
        </section>
      </div>
    </div>
  );
}
