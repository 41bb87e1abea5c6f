// A project's money: the band with the total and your balance, the list of who
// owes whom, and the rows of shared expenses and filed finance entries.
import { formatDate } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { requestPage } from "../../frame/navigation";
import { formatMoney } from "../../finance/money";
import { personName } from "../../sharing/shareRecords";
import { classNames } from "../../widgets/classNames";
import { isSettled, pairLabel, payerOf, splitWaysLabel, type BalanceResult, type FinanceSummary, type Participant } from "../balances";
import type { FinanceEntry } from "../financeEntries";
import type { FolderExpense } from "../../folders/folderRecords";
import type { Row } from "../projectRows";
import { Filer, NotAvailable, RemoveButton } from "./rowParts";

export function MoneyBand({
  balances,
  summary,
  participants,
}: {
  balances: BalanceResult;
  summary: FinanceSummary;
  participants: Participant[];
}) {
  const total = balances.total + summary.total;
  const balance = balances.yourBalance + summary.owedToYou;
  const settled = isSettled(balance);
  const first = balances.pairs[0];
  const headline = first ? `${pairLabel(first, participants)} ${formatMoney(first.amount)}` : null;
  const ratio = total > 0 ? Math.min(Math.abs(balance) / total, 1) : 0;
  const width = settled ? 100 : Math.max(ratio * 100, 4);
  const tone = settled ? "neutral" : balance > 0 ? "positive" : "negative";
  return (
    <section className="money-band" aria-label={t("projects:money.sharedMoney")} data-testid="money-band">
      <div className="money-band__head">
        <span className="eyebrow">{t("projects:money.sharedMoney")}</span>
        <button
          type="button"
          className="button button--ghost"
          aria-label={t("projects:money.settleUpLabel")}
          onClick={() => requestPage({ page: "finance" })}
        >
          {t("projects:money.settleUp")}
        </button>
      </div>
      <div className="money-band__figures">
        <div>
          <div className="money-band__label">{t("projects:money.projectTotal")}</div>
          <div className="money-band__value" data-testid="money-total">
            {formatMoney(total)}
          </div>
        </div>
        <div>
          <div className="money-band__label">{t("projects:money.yourBalance")}</div>
          <div className={classNames("money-band__value", `tone-${tone}`)} data-testid="money-balance">
            {settled ? formatMoney(0) : `${balance > 0 ? "+ " : "− "}${formatMoney(Math.abs(balance))}`}
          </div>
        </div>
      </div>
      <div
        className="money-band__bar"
        role="img"
        aria-label={settled ? t("projects:money.settled") : t("projects:money.unsettled", { percent: Math.round(ratio * 100) })}
      >
        <span className={classNames("money-band__fill", `tone-${tone}`)} style={{ width: `${width}%` }} />
      </div>
      <div className="money-band__foot">
        <span>
          {settled
            ? t("projects:money.allSettled")
            : (headline ?? t(balance > 0 ? "projects:money.youreOwed" : "projects:money.youOweShort"))}
        </span>
        {summary.privateCount > 0 && <span>{t("projects:money.privateToOthers", { count: summary.privateCount })}</span>}
      </div>
    </section>
  );
}

export function PairList({ balances, participants }: { balances: BalanceResult; participants: Participant[] }) {
  if (balances.pairs.length === 0) return <p className="pair-list__settled">{t("projects:balance.allSettledUp")}</p>;
  const you = participants.find((person) => person.isYou)?.id;
  return (
    <ul className="pair-list" data-testid="pair-list">
      {balances.pairs.map((pair) => (
        <li
          key={`${pair.fromId}|${pair.toId}`}
          className={classNames(
            "pair-list__row",
            pair.toId === you ? "tone-positive" : pair.fromId === you ? "tone-negative" : "tone-neutral",
          )}
        >
          <span>{pairLabel(pair, participants)}</span>
          <span className="pair-list__amount">{formatMoney(pair.amount)}</span>
        </li>
      ))}
    </ul>
  );
}

interface ExpenseRowProps {
  row: Row<FolderExpense>;
  participants: Participant[];
  myId: string;
  youLabel: string;
  onRemove?: () => void;
}

export function ExpenseRow({ row, participants, myId, youLabel, onRemove }: ExpenseRowProps) {
  const expense = row.record;
  if (!expense) return <NotAvailable removeLabel={t("projects:detail.deleteExpense")} onRemove={onRemove} />;
  const payer = payerOf(expense, myId);
  const payerName =
    payer === myId
      ? t("projects:balance.you")
      : (participants.find((person) => person.id === payer)?.label ??
        (expense.share ? personName(expense.share.owner) : t("projects:balance.someone")));
  const rule = t(`projects:splitRule.${expense.split?.rule ?? "none"}`);
  return (
    <div className="project-row" data-testid="expense-row">
      <span className={classNames("money-dot", expense.kind === "income" ? "tone-positive" : "tone-negative")} aria-hidden="true" />
      <span className="project-row__main">
        <span className="project-row__title">{expense.title || t("projects:money.untitledExpense")}</span>
        <span className="project-row__meta">{t("projects:money.paid", { name: payerName, rule })}</span>
      </span>
      {expense.date && <span className="project-row__meta">{formatDate(expense.date, { month: "short", day: "numeric" })}</span>}
      <span className="project-row__amount">{formatMoney(expense.amount)}</span>
      <Filer item={row.item} youLabel={youLabel} />
      {onRemove && <RemoveButton label={t("projects:detail.deleteExpense")} onRemove={onRemove} />}
    </div>
  );
}

export function FinanceEntryRow({
  row,
  youLabel,
  onOpen,
  onRemove,
}: {
  row: Row<FinanceEntry>;
  youLabel: string;
  /** Opens the entry in the finance item form; absent when the project may not be edited. */
  onOpen?: () => void;
  onRemove?: () => void;
}) {
  if (row.item.share) {
    return (
      <div className="project-row">
        <span className="project-row__main">
          <span className="project-row__title">{t("projects:money.privateItem")}</span>
        </span>
        <Filer item={row.item} youLabel={youLabel} />
      </div>
    );
  }
  const entry = row.record;
  if (!entry) return <NotAvailable removeLabel={t("projects:detail.removeFromProject")} onRemove={onRemove} />;
  const split = splitWaysLabel(entry);
  const whole = entry.split?.totalAmount ?? entry.amount;
  const main = (
    <>
      <span className="project-row__title">{entry.name || t("projects:money.untitledEntry")}</span>
      <span className="project-row__meta">{split ? t("projects:money.youPaidSplit", { split }) : t("projects:money.youPaid")}</span>
    </>
  );
  return (
    <div className="project-row" data-testid="finance-entry-row">
      {onOpen ? (
        <button type="button" className="project-row__main project-row__open" onClick={onOpen}>
          {main}
        </button>
      ) : (
        <span className="project-row__main">{main}</span>
      )}
      <span className="project-row__amount">{formatMoney(whole)}</span>
      {onRemove && <RemoveButton label={t("projects:detail.removeFromProject")} onRemove={onRemove} />}
    </div>
  );
}
