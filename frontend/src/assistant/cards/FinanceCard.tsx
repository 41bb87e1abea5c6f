// The finance card: this month, the savings goals or the six-month outlook,
// worked out from the finance document as the finance page does.
import { formatDate } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { requestPage } from "../../frame/navigation";
import { anchorBalance, currentMonthModel, forecastBalances, spendByCategory, type ForecastPoint } from "../../finance/balances";
import type { FinanceDoc } from "../../finance/financeDoc";
import { useFinance } from "../../finance/financeStore";
import { formatMoney } from "../../finance/money";
import type { CardTag } from "./cardTags";
import { CardButton, CardSkeleton } from "./TaskCards";

const money = (value: number) => formatMoney(value, { decimals: 0 });
const percent = (part: number, whole: number) => (whole > 0 ? Math.min(100, Math.round((part / whole) * 100)) : 0);
/** Bars relative to the largest, never thinner than 4 %. */
const barWidth = (value: number, largest: number) => `${largest > 0 ? Math.max(4, (Math.abs(value) / largest) * 100) : 4}%`;

function Bar({ width, tone }: { width: string; tone?: "rose" }) {
  return (
    <div className="chat-bar">
      <div className={tone ? `chat-bar__fill chat-bar__fill--${tone}` : "chat-bar__fill"} style={{ width }} />
    </div>
  );
}

function MonthView({ doc, title }: { doc: FinanceDoc; title?: string }) {
  const month = currentMonthModel(doc.entries, doc.goals, doc.settings);
  const committed = month.currentMonthExpenses + month.monthlyGoals;
  const share = percent(committed, month.monthlyIncome);
  const categories = spendByCategory(doc.entries, month.monthlyIncome).slice(0, 4);
  const largest = categories[0]?.amount ?? 0;
  return (
    <>
      <div className="chat-card__label eyebrow">{(title || formatDate(new Date(), { month: "long", year: "numeric" })).toUpperCase()}</div>
      <div className="chat-card__label eyebrow">{month.leftover < 0 ? t("chat:finance.over") : t("chat:finance.leftover")}</div>
      <div className="chat-card__figure">{money(month.leftover)}</div>
      <div className="chat-card__meta">{t("chat:finance.ofIncome", { income: money(month.monthlyIncome) })}</div>
      <Bar width={`${share}%`} tone={month.leftover < 0 ? "rose" : undefined} />
      <div className="chat-card__meta">{t("chat:finance.committed", { amount: money(committed), percent: share })}</div>
      {categories.length > 0 && (
        <>
          <div className="chat-card__label eyebrow">{t("chat:finance.categories")}</div>
          {categories.map((category) => (
            <div key={category.name} className="chat-finance-row">
              <span>{category.name}</span>
              <Bar width={barWidth(category.amount, largest)} />
              <span>{money(category.amount)}</span>
            </div>
          ))}
        </>
      )}
    </>
  );
}

function GoalsView({ doc, title }: { doc: FinanceDoc; title?: string }) {
  return (
    <>
      <div className="chat-card__label eyebrow">{title || t("chat:finance.goalsTitle")}</div>
      {doc.goals.length === 0 && <div className="chat-card__empty">{t("chat:finance.noGoals")}</div>}
      {doc.goals.map((goal) => (
        <div key={goal.id} className="chat-finance-goal">
          <div className="chat-finance-row">
            <span>{goal.name}</span>
            <span>
              {money(goal.current)} / {money(goal.target)}
            </span>
          </div>
          <Bar width={`${percent(goal.current, goal.target)}%`} />
          <div className="chat-card__meta">
            {t("chat:finance.goalPace", {
              monthly: money(goal.monthlyContribution),
              date: goal.targetDate ? formatDate(goal.targetDate) : "—",
            })}
          </div>
        </div>
      ))}
    </>
  );
}

/** The month bars of the outlook: the days that start a month, or the last day when none does. */
export function outlookBars(points: ForecastPoint[]): ForecastPoint[] {
  const starts = points.filter((point) => point.date.endsWith("-01"));
  return (starts.length > 0 ? starts : points.slice(-1)).slice(0, 6);
}

function ForecastView({ doc, title }: { doc: FinanceDoc; title?: string }) {
  const anchor = anchorBalance(doc.settings);
  const points = forecastBalances(anchor.amount, anchor.date, doc.entries, 6);
  const end = points.at(-1)?.balance ?? anchor.amount;
  const negative = points.find((point) => point.balance < 0);
  const bars = outlookBars(points);
  const largest = Math.max(0, ...bars.map((point) => Math.abs(point.balance)));
  const upcoming = points.flatMap((point) => point.events).slice(0, 4);
  return (
    <>
      <div className="chat-card__label eyebrow">{title || t("chat:finance.forecastTitle")}</div>
      <div className="chat-card__figure">{money(end)}</div>
      <div className="chat-card__meta">{t("chat:finance.projected", { months: 6 })}</div>
      {negative && <div className="chat-card__warning">{t("chat:finance.goesNegative", { date: formatDate(negative.date) })}</div>}
      {bars.map((point) => (
        <div key={point.date} className="chat-finance-row">
          <span>{formatDate(point.date, { month: "short" })}</span>
          <Bar width={barWidth(point.balance, largest)} tone={point.balance < 0 ? "rose" : undefined} />
          <span>{money(point.balance)}</span>
        </div>
      ))}
      {upcoming.length > 0 && (
        <>
          <div className="chat-card__label eyebrow">{t("chat:finance.upcoming")}</div>
          {upcoming.map((event) => (
            <div key={`${event.id}-${event.date}`} className="chat-finance-row">
              <span>{event.merchant}</span>
              <span className="chat-card__meta">{formatDate(event.date, { month: "short", day: "numeric" })}</span>
              <span>
                {formatMoney(event.kind === "income" ? Math.abs(event.amount) : -Math.abs(event.amount), { decimals: 0, sign: true })}
              </span>
            </div>
          ))}
        </>
      )}
    </>
  );
}

export function FinanceCard({ card }: { card: CardTag }) {
  const finance = useFinance();
  if (!finance.loaded) return <CardSkeleton rows={3} />;
  const doc: FinanceDoc = finance;
  const view = card.attributes.view?.trim().toLowerCase();
  const title = card.attributes.title;
  return (
    <div
      className="chat-card chat-card--finance"
      data-testid="chat-card-finance"
      data-view={view === "goals" || view === "forecast" ? view : "month"}
    >
      {view === "goals" ? (
        <GoalsView doc={doc} title={title} />
      ) : view === "forecast" ? (
        <ForecastView doc={doc} title={title} />
      ) : (
        <MonthView doc={doc} title={title} />
      )}
      <CardButton onClick={() => requestPage({ page: "finance" })}>{t("chat:cards.openFinance")}</CardButton>
    </div>
  );
}
