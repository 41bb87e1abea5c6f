// The Goals tab: each savings goal with its progress ring and a quick contribution.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { addChatReference } from "../../frame/referenceBus";
import { useContextMenu } from "../../widgets/ContextMenu";
import { classNames } from "../../widgets/classNames";
import { shortDayLabel } from "../dates";
import type { SavingsGoal } from "../financeDoc";
import { goalPercent, monthsLeft, withContribution } from "../goals";
import { useFinance } from "../financeStore";
import { formatMoney } from "../money";

const money = (value: number) => formatMoney(value, { decimals: 0 });
const RADIUS = 18;

function Ring({ percent, color }: { percent: number; color: string }) {
  const circumference = 2 * Math.PI * RADIUS;
  return (
    <svg width={44} height={44} viewBox="0 0 44 44" aria-hidden className="finance-ring">
      <circle cx={22} cy={22} r={RADIUS} strokeWidth={4} className="finance-ring__track" />
      <circle
        cx={22}
        cy={22}
        r={RADIUS}
        strokeWidth={4}
        className={`finance-ring__fill fc--${color}`}
        strokeDasharray={`${(percent / 100) * circumference} ${circumference}`}
        transform="rotate(-90 22 22)"
      />
    </svg>
  );
}

export function GoalsTab({ onAdd, onOpen }: { onAdd(): void; onOpen(goal: SavingsGoal): void }) {
  const { goals } = useFinance();
  if (goals.length === 0) {
    return (
      <div className="finance-card finance-empty">
        <small className="finance-muted">{t("finance:goals.emptyEyebrow")}</small>
        <h2>{t("finance:goals.emptyTitle")}</h2>
        <p className="finance-muted">{t("finance:goals.emptyBody")}</p>
        <button type="button" className="button button--primary" onClick={onAdd}>
          {t("finance:goals.emptyAdd")}
        </button>
      </div>
    );
  }
  return (
    <section className="finance-card">
      <h2>{t("finance:goals.title")}</h2>
      <div className="finance-goals">
        {goals.map((goal) => (
          <GoalCard key={goal.id} goal={goal} onOpen={() => onOpen(goal)} />
        ))}
      </div>
    </section>
  );
}

function GoalCard({ goal, onOpen }: { goal: SavingsGoal; onOpen(): void }) {
  const { upsertGoal } = useFinance();
  const [amount, setAmount] = useState<number | null>(null);
  const percent = goalPercent(goal);
  const reached = goal.current >= goal.target;
  const months = monthsLeft(goal);
  const label = goal.name || t("finance:goals.untitled");
  const menu = useContextMenu({
    contextMenuTitle: label,
    contextMenuSubtitle: t("finance:goals.menuSub", { current: money(goal.current), target: money(goal.target) }),
    getContextMenuItems: () => [
      {
        id: "reference",
        label: t("finance:goals.reference"),
        onSelect: () => addChatReference({ type: "finance", id: goal.id, label, financeKind: "goal" }),
      },
    ],
  });
  return (
    <div className="finance-card finance-goal" data-testid="finance-goal" onContextMenu={menu.onContextMenu}>
      <div className="finance-row finance-row--spread">
        <span className="finance-row">
          <Ring percent={percent} color={goal.color} />
          <span>
            <small className="finance-muted">{t("finance:goals.goal")}</small>
            <br />
            <strong>{goal.name}</strong>
          </span>
        </span>
        <button type="button" className="finance-chip" aria-label={t("finance:goals.edit")} onClick={onOpen}>
          {t("finance:goals.edit")}
        </button>
      </div>
      <span>
        <strong>{money(goal.current)}</strong>{" "}
        <small className="finance-muted">{t("finance:goals.ofTarget", { target: money(goal.target), percent })}</small>
      </span>
      <small className="finance-muted">
        {reached
          ? t("finance:goals.reached")
          : months !== null
            ? t("finance:goals.monthsLeft", { count: months, date: shortDayLabel(goal.targetDate) })
            : shortDayLabel(goal.targetDate)}
      </small>
      {amount === null ? (
        <button type="button" className="finance-chip" disabled={reached} onClick={() => setAmount(goal.monthlyContribution)}>
          {t("finance:goals.contribute")}
        </button>
      ) : (
        <span className={classNames("finance-row", "finance-stepper")}>
          <button
            type="button"
            className="finance-chip"
            aria-label={t("finance:goals.decrease")}
            onClick={() => setAmount(Math.max(10, amount - 10))}
          >
            −
          </button>
          <strong>{money(amount)}</strong>
          <button type="button" className="finance-chip" aria-label={t("finance:goals.increase")} onClick={() => setAmount(amount + 10)}>
            +
          </button>
          <button
            type="button"
            className="finance-chip is-active"
            onClick={() => {
              upsertGoal(withContribution(goal, amount));
              setAmount(null);
            }}
          >
            {t("finance:goals.addAmount")}
          </button>
        </span>
      )}
    </div>
  );
}
