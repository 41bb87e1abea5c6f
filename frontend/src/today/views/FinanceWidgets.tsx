// The Today board's money widgets: today's burn rate with the week's bills, and the finance
// widget with the monthly outgoings, the balance a month ahead and the next charges.
import { useMemo } from "react";
import { weekdayName } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { anchorBalance, forecastBalances } from "../../finance/balances";
import { addDayCount } from "../../finance/dates";
import { useFinance } from "../../finance/financeStore";
import { formatCurrency } from "../../finance/money";
import { entryKind, monthAmount } from "../../finance/recurrence";
import { classNames } from "../../widgets/classNames";
import type { WidgetSize } from "../boardLayout";
import { dayAheadLabel } from "../dayLabels";
import { useToday } from "../useTodayModel";
import "./financeWidgets.css";

const money = (value: number) => formatCurrency(value, { decimals: 0 });
const aboveSmall = (size: WidgetSize) => size !== "small";
const CHARGES: Record<WidgetSize, number> = { small: 0, medium: 2, large: 4, full: 4 };

export function BurnRateWidget({ size }: { size: WidgetSize }) {
  const model = useToday();
  const today = model.todayDate;
  const dueToday = model.billsThisWeek.some((bill) => bill.nextCharge === today);
  const days = Array.from({ length: 7 }, (_, i) => {
    const date = addDayCount(today, i);
    return { date, amount: model.billsThisWeek.filter((bill) => bill.nextCharge === date).reduce((sum, bill) => sum + bill.amount, 0) };
  });
  const largest = Math.max(0, ...days.map((day) => day.amount));
  return (
    <div className="w-body">
      <div className={classNames("w-figure", dueToday && "w-figure--alarm")} data-testid="today-burn-rate">
        <span className="w-figure__value">{money(model.burnRate)}</span>
        <span className="w-figure__label caption">{t(dueToday ? "finance:widgets.dueToday" : "finance:widgets.today")}</span>
      </div>
      {largest > 0 && (
        <div className="w-bills" aria-hidden>
          {days.map((day) => (
            <span
              key={day.date}
              className="w-bills__day"
              title={day.amount > 0 ? t("finance:widgets.due", { amount: money(day.amount) }) : t("finance:widgets.nothingDue")}
            >
              <span className="w-bills__bar" style={{ height: `${(day.amount / largest) * 100}%` }} />
              <span className="w-bills__label">{weekdayName(new Date(`${day.date}T00:00:00Z`).getUTCDay(), "narrow")}</span>
            </span>
          ))}
        </div>
      )}
      {aboveSmall(size) && (
        <p className="w-note">
          {model.monthSubsTotal > 0
            ? t("finance:widgets.monthly", { amount: money(model.monthSubsTotal) })
            : t("finance:widgets.nothingRecurring")}
        </p>
      )}
    </div>
  );
}

/** A line over the balances with the zero line, in a 100 by 32 box. */
function Sparkline({ balances }: { balances: number[] }) {
  const low = Math.min(0, ...balances);
  const high = Math.max(0, ...balances);
  const span = high - low || 1;
  const y = (value: number) => 32 - ((value - low) / span) * 32;
  const points = balances.map((value, i) => `${(i / Math.max(1, balances.length - 1)) * 100},${y(value)}`).join(" ");
  return (
    <svg className="w-spark" viewBox="0 0 100 32" preserveAspectRatio="none" role="img" aria-label={t("finance:widgets.sparkline")}>
      <line className="w-spark__zero" x1={0} x2={100} y1={y(0)} y2={y(0)} />
      <polyline className="w-spark__line" points={points} />
    </svg>
  );
}

export function FinanceWidget({ size }: { size: WidgetSize }) {
  const { entries, settings, loaded } = useFinance();
  const today = useToday().todayDate;
  const figures = useMemo(() => {
    const month = today.slice(0, 7);
    const sum = (kind: "income" | "expense") =>
      entries.filter((entry) => entryKind(entry) === kind).reduce((total, entry) => total + monthAmount(entry, month), 0);
    const anchor = anchorBalance(settings);
    const projection = forecastBalances(anchor.amount, anchor.date, entries, 1).map((point) => point.balance);
    const charges = entries
      .filter((entry) => entryKind(entry) === "expense" && !entry.paused && entry.nextCharge >= today)
      .sort((a, b) => a.nextCharge.localeCompare(b.nextCharge));
    return { in: sum("income"), out: sum("expense"), projection, charges };
  }, [entries, settings, today]);
  if (!loaded) return <p className="w-empty">{t("finance:widgets.loading")}</p>;
  if (entries.length === 0) return <p className="w-empty">{t("finance:widgets.empty")}</p>;
  const ahead = figures.projection.at(-1) ?? anchorBalance(settings).amount;
  const dips = figures.projection.some((balance) => balance < 0);
  const shown = figures.charges.slice(0, CHARGES[size]);
  return (
    <div className="w-body" data-testid="today-finance">
      <div className="w-body--row">
        <div className="w-figure">
          <span className="w-figure__value">{money(figures.out)}</span>
          <span className="w-figure__label caption">{t("finance:widgets.outEachMonth")}</span>
        </div>
        <div className={classNames("w-figure", dips && "w-figure--alarm")}>
          <span className="w-figure__value">{money(ahead)}</span>
          <span className="w-figure__label caption">{t("finance:widgets.in30")}</span>
        </div>
      </div>
      {figures.projection.length > 1 && <Sparkline balances={figures.projection} />}
      {CHARGES[size] > 0 &&
        (shown.length === 0 ? (
          <p className="w-note w-note--quiet">{t("finance:widgets.nothingAhead")}</p>
        ) : (
          <ul className="w-charges">
            {shown.map((entry) => (
              <li key={entry.id} className="w-charges__row">
                <span className="w-charges__day">{dayAheadLabel(entry.nextCharge)}</span>
                <span className="w-charges__name">{entry.merchant}</span>
                <span>{money(entry.amount)}</span>
              </li>
            ))}
          </ul>
        ))}
      {(size === "large" || size === "full") && (
        <dl className="w-money-foot">
          <div>
            <dt>{t("finance:widgets.in")}</dt>
            <dd>{money(figures.in)}</dd>
          </div>
          <div>
            <dt>{t("finance:widgets.out")}</dt>
            <dd>{money(figures.out)}</dd>
          </div>
          <div>
            <dt>{t("finance:widgets.net")}</dt>
            <dd>{money(figures.in - figures.out)}</dd>
          </div>
        </dl>
      )}
    </div>
  );
}
