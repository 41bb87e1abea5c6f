// The what-if editor: a private draft of the document, compared live against the actual plan.
import { useEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { t } from "../../appearance/i18n";
import { Dialog } from "../../widgets/Dialog";
import { useEscape } from "../../widgets/escape";
import { classNames } from "../../widgets/classNames";
import { PillTabs } from "../../widgets/PillTabs";
import { balanceTimeline } from "../balances";
import { daysBetween, shortDayLabel, todayKey } from "../dates";
import type { FinanceDoc, FinanceEntry, SavingsGoal, Transaction, WhatIfSnapshot } from "../financeDoc";
import { goalPercent, monthsLeft } from "../goals";
import { formatMoney } from "../money";
import {
  bumpReserve,
  copyDocument,
  draftAfterDocumentChange,
  draftAfterItemSave,
  goalMovedTo,
  outcomeOf,
  scenarioChanges,
  snapshotScenario,
  transactionAsItem,
} from "../scenario";
import { BalanceChart } from "./BalanceChart";
import { EntryForm, GoalForm } from "./FinanceForms";
import { WhatIfHealth } from "./WhatIfHealth";
import { WhatIfItems } from "./WhatIfItems";
import { WhatIfReview } from "./WhatIfReview";
import { WhatIfScenarios } from "./WhatIfScenarios";

interface Props {
  actual: FinanceDoc;
  onClose(): void;
  onApply(doc: FinanceDoc): void;
  onSaveSnapshot(snapshot: WhatIfSnapshot): void;
  onDeleteSnapshot(id: string): void;
}

const PRESETS = [
  { label: "1M", ws: -10, we: 30 },
  { label: "3M", ws: -30, we: 90 },
  { label: "6M", ws: -45, we: 180 },
  { label: "12M", ws: -Infinity, we: Infinity },
];

const money0 = (value: number, sign = false) => formatMoney(value, { decimals: 0, sign });
type ItemEdit = { record: FinanceEntry | null; prefill?: string; transaction?: Transaction };

export function WhatIfOverlay({ actual, onClose, onApply, onSaveSnapshot, onDeleteSnapshot }: Props) {
  const [draft, setDraft] = useState(() => copyDocument(actual));
  const [selected, setSelected] = useState<string | null>(null);
  const [dialog, setDialog] = useState<"review" | "close" | null>(null);
  const [itemEdit, setItemEdit] = useState<ItemEdit | null>(null);
  const [goalEdit, setGoalEdit] = useState<{ record: SavingsGoal | null } | null>(null);
  const [flagGoal, setFlagGoal] = useState<string | null>(null);
  const [sideTab, setSideTab] = useState<"scenarios" | "health">("scenarios");
  const [focus, setFocus] = useState<{ date: string; span: number; token: number } | undefined>();
  const changes = useMemo(() => scenarioChanges(actual, draft), [actual, draft]);

  const lastActual = useRef(actual);
  useEffect(() => {
    if (lastActual.current === actual) return;
    const before = lastActual.current;
    lastActual.current = actual;
    setDraft((current) => draftAfterDocumentChange(before, actual, current));
  }, [actual]);

  const base = useMemo(() => outcomeOf(actual), [actual]);
  const scenario = useMemo(() => outcomeOf(draft), [draft]);
  const timeline = useMemo(() => balanceTimeline(draft, { pastDays: 90, futureMonths: 12 }), [draft]);
  const baseline = useMemo(() => balanceTimeline(actual, { pastDays: 90, futureMonths: 12 }).points, [actual]);
  const snapshot = actual.snapshots.find((s) => s.id === selected);
  const scenarioName = snapshot?.name ?? (changes.total > 0 ? t("finance:whatif.thisDraft") : t("finance:whatif.base"));
  const goal = draft.goals.find((g) => g.id === flagGoal) ?? draft.goals[0];
  const today = todayKey();

  const edit = (change: (doc: FinanceDoc) => FinanceDoc) => setDraft((current) => change(current));
  const upsertItem = (entry: FinanceEntry) => edit((doc) => draftAfterItemSave(doc, entry, null));
  const removeItem = (id: string) => edit((d) => ({ ...d, entries: d.entries.filter((e) => e.id !== id) }));
  const upsertGoal = (next: SavingsGoal) =>
    edit((doc) => ({
      ...doc,
      goals: doc.goals.some((g) => g.id === next.id) ? doc.goals.map((g) => (g.id === next.id ? next : g)) : [...doc.goals, next],
    }));
  const bump = (step: number) =>
    edit((d) => ({ ...d, settings: { ...d.settings, reservePercent: bumpReserve(d.settings.reservePercent, step) } }));
  const apply = () => {
    onApply({ ...draft, snapshots: copyDocument(actual).snapshots });
    onClose();
  };
  const requestClose = () => (changes.total > 0 ? setDialog("close") : onClose());
  useEscape(!dialog && !itemEdit && !goalEdit, requestClose);

  const tiles = [
    {
      label: t("finance:whatif.endBalance"),
      value: money0(scenario.endBalance),
      sub: t("finance:whatif.vsBase", { delta: money0(scenario.endBalance - base.endBalance, true) }),
    },
    {
      label: t("finance:whatif.lowest"),
      value: money0(scenario.lowestBalance.balance),
      sub: scenario.lowestBalance.date
        ? t("finance:whatif.around", { date: shortDayLabel(scenario.lowestBalance.date) })
        : t("finance:whatif.today"),
    },
    {
      label: t("finance:whatif.leftover"),
      value: money0(scenario.model.leftover),
      sub: t("finance:whatif.leftoverSub"),
      tone: scenario.model.leftover >= 0 ? "sage" : "rose",
    },
    {
      label: t("finance:whatif.usable"),
      value: money0(scenario.currentMonth.usableLeftover),
      sub: t("finance:whatif.reserveSub", { percent: draft.settings.reservePercent }),
      reserve: true,
    },
    { label: t("finance:whatif.dailyCap"), value: money0(scenario.currentMonth.dailySpendLimit), sub: t("finance:whatif.dailyCapSub") },
  ];

  return createPortal(
    <div className="whatif" role="dialog" aria-modal="true" aria-label={t("finance:whatif.title")} data-testid="whatif">
      <header className="whatif__head">
        <div>
          <small className="finance-muted">
            {t("finance:whatif.workingDraft", { scenario: snapshot?.name ?? t("finance:whatif.base") })}
          </small>
          <h1>{t("finance:whatif.title")}</h1>
        </div>
        <span className="finance-chip">{t("finance:whatif.temporary")}</span>
        <button type="button" className="button button--ghost" onClick={requestClose}>
          {t("finance:whatif.close")}
        </button>
      </header>
      <div className="whatif__body">
        <main className="whatif__main">
          <section className="finance-card">
            <small className="finance-muted">{t("finance:whatif.forecast")}</small>
            <h2>{t("finance:whatif.headed", { scenario: scenarioName })}</h2>
            <span className="finance-muted">{t("finance:whatif.headedByline")}</span>
            <BalanceChart
              timeline={timeline}
              baseline={changes.total > 0 ? baseline : undefined}
              presets={PRESETS}
              initialPreset="6M"
              pastLabel={t("finance:whatif.actual")}
              futureLabel={t("finance:whatif.scenario")}
              showHeader={false}
              focus={focus}
              onDayClick={(date) => setItemEdit({ record: null, prefill: date })}
              onEventClick={(event) => {
                const transaction = event.source === "ledger" ? draft.transactions.find((tx) => tx.id === event.id) : undefined;
                if (transaction) return setItemEdit({ record: transactionAsItem(transaction), transaction });
                const item = draft.entries.find((e) => e.id === event.subscriptionId);
                if (item) setItemEdit({ record: item });
              }}
              goalFlag={
                goal?.targetDate
                  ? {
                      day: daysBetween(today, goal.targetDate),
                      label: `${(goal.name.split(/\s+/)[0] || t("finance:whatif.flagGoal")).slice(0, 10)} · ${shortDayLabel(goal.targetDate)}`,
                      sub: t("finance:whatif.perMonth", { amount: money0(goal.monthlyContribution) }),
                      onDrag: (offset) => upsertGoal(goalMovedTo(goal, offset)),
                    }
                  : undefined
              }
            />
          </section>
          <div className="whatif__tiles">
            {tiles.map((tile) => (
              <div key={tile.label} className="finance-card whatif__tile" data-testid="whatif-tile">
                <small className="finance-muted">{tile.label}</small>
                <strong className={tile.tone ? `tone-${tile.tone}` : undefined}>{tile.value}</strong>
                <small className="finance-muted">
                  {tile.sub}
                  {tile.reserve && (
                    <>
                      <button type="button" className="finance-chip" aria-label={t("finance:whatif.lowerReserve")} onClick={() => bump(-5)}>
                        −
                      </button>
                      <button type="button" className="finance-chip" aria-label={t("finance:whatif.raiseReserve")} onClick={() => bump(5)}>
                        +
                      </button>
                    </>
                  )}
                </small>
              </div>
            ))}
          </div>
          <GoalCards
            goals={draft.goals}
            shown={goal}
            monthlyGoals={scenario.model.monthlyGoals}
            leftover={scenario.model.leftover}
            onAdd={() => setGoalEdit({ record: null })}
            onEdit={(g) => setGoalEdit({ record: g })}
            onSelect={(g) => setFlagGoal(g.id)}
          />
        </main>
        <aside className="whatif__side">
          <PillTabs
            value={sideTab}
            onChange={setSideTab}
            ariaLabel={t("finance:whatif.sidePanel")}
            options={[
              { value: "scenarios", label: t("finance:whatif.scenarios") },
              { value: "health", label: t("finance:whatif.health") },
            ]}
          />
          {sideTab === "health" ? (
            <WhatIfHealth
              scenarioName={scenarioName}
              outcome={scenario}
              entries={draft.entries}
              hasChanges={changes.total > 0}
              endDelta={scenario.endBalance - base.endBalance}
              onPause={(ids) => edit((d) => ({ ...d, entries: d.entries.map((e) => (ids.includes(e.id) ? { ...e, paused: true } : e)) }))}
            />
          ) : (
            <>
              <WhatIfScenarios
                actual={actual}
                draft={draft}
                selected={snapshot}
                changeCount={changes.total}
                baseEnd={base.endBalance}
                draftEnd={scenario.endBalance}
                onBase={() => {
                  setDraft(copyDocument(actual));
                  setSelected(null);
                }}
                onOpenSnapshot={(s) => {
                  setDraft(snapshotScenario(actual, s));
                  setSelected(s.id);
                }}
                onSaveSnapshot={onSaveSnapshot}
                onDeleteSnapshot={(s) => {
                  onDeleteSnapshot(s.id);
                  if (selected === s.id) setSelected(null);
                }}
                onSelect={setSelected}
              />
              <WhatIfItems
                entries={draft.entries}
                looks={draft.budgets}
                onAdd={() => setItemEdit({ record: null })}
                onEdit={(entry) => setItemEdit({ record: entry })}
                onTogglePause={(entry) => upsertItem({ ...entry, paused: !entry.paused })}
                onRemove={(entry) => removeItem(entry.id)}
                onFocus={(entry) => setFocus({ date: entry.nextCharge, span: 7, token: Date.now() })}
                onCompare={() => setDialog("review")}
              />
            </>
          )}
        </aside>
      </div>
      {itemEdit && (
        <EntryForm
          variant="whatif"
          item={itemEdit.record}
          prefillDate={itemEdit.prefill}
          items={draft.entries}
          categoryOptions={draft.budgets.map((b) => b.name)}
          categoryLooks={draft.budgets}
          hiddenCategories={draft.settings.hiddenCategories}
          onClose={() => setItemEdit(null)}
          onSave={(entry) => {
            edit((doc) => draftAfterItemSave(doc, entry, itemEdit.transaction ?? null));
            setItemEdit(null);
          }}
          onDelete={(id) => {
            const transaction = itemEdit.transaction;
            if (transaction) edit((d) => ({ ...d, transactions: d.transactions.filter((tx) => tx.id !== transaction.id) }));
            else removeItem(id);
            setItemEdit(null);
          }}
        />
      )}
      {goalEdit && (
        <GoalForm
          variant="whatif"
          goal={goalEdit.record}
          onClose={() => setGoalEdit(null)}
          onSave={(next) => {
            upsertGoal(next);
            setGoalEdit(null);
          }}
          onDelete={(id) => {
            edit((d) => ({ ...d, goals: d.goals.filter((g) => g.id !== id) }));
            setGoalEdit(null);
          }}
        />
      )}
      {dialog === "review" && (
        <WhatIfReview changes={changes} base={base} scenario={scenario} onBack={() => setDialog(null)} onApply={apply} />
      )}
      {dialog === "close" && (
        <Dialog label={t("finance:whatif.unsaved")} onClose={() => setDialog(null)}>
          <small className="finance-muted">{t("finance:whatif.unsaved")}</small>
          <h2>{t("finance:whatif.saveBeforeClosing")}</h2>
          <p>
            {t("finance:whatif.unsavedCount", { count: changes.total })}
            {t("finance:whatif.savingApplies")}
          </p>
          <div className="sheet-footer">
            <button type="button" className="button button--ghost" onClick={() => setDialog(null)}>
              {t("finance:whatif.cancel")}
            </button>
            <button type="button" className="button button--ghost" onClick={onClose}>
              {t("finance:whatif.dontSave")}
            </button>
            <button type="button" className="button button--primary" onClick={apply}>
              {t("finance:whatif.save")}
            </button>
          </div>
        </Dialog>
      )}
    </div>,
    document.body,
  );
}

function GoalCards(props: {
  goals: readonly SavingsGoal[];
  shown: SavingsGoal | undefined;
  monthlyGoals: number;
  leftover: number;
  onAdd(): void;
  onEdit(goal: SavingsGoal): void;
  onSelect(goal: SavingsGoal): void;
}) {
  const { goals, shown, monthlyGoals, leftover, onAdd, onEdit, onSelect } = props;
  return (
    <section className="finance-card">
      <div className="finance-card__head">
        <div>
          <h2>{t("finance:whatif.goals")}</h2>
          <span className="finance-muted">{t("finance:whatif.goalsByline")}</span>
        </div>
        <button type="button" className="button button--ghost" onClick={onAdd}>
          {t("finance:whatif.addGoal")}
        </button>
      </div>
      {goals.length === 0 && <p className="finance-muted">{t("finance:whatif.noGoals")}</p>}
      <div className="finance-goals">
        {goals.map((g) => {
          const percent = goalPercent(g);
          const months = monthsLeft(g);
          const isShown = g === shown;
          return (
            <div
              key={g.id}
              className={classNames("finance-card finance-goal", isShown && "is-selected")}
              data-testid="whatif-goal"
              onClick={() => onSelect(g)}
            >
              <div className="finance-row finance-row--spread">
                <span>
                  <i className={classNames("finance-dot", `tone-bg-${g.color}`)} /> {g.name}
                </span>
                <span className="finance-row">
                  <button type="button" className="finance-chip" onClick={(e) => (e.stopPropagation(), onEdit(g))}>
                    {t("finance:whatif.edit")}
                  </button>
                  <button
                    type="button"
                    className={classNames("finance-chip", isShown && "is-active")}
                    aria-pressed={isShown}
                    onClick={() => onSelect(g)}
                  >
                    {t(isShown ? "finance:whatif.shown" : "finance:whatif.select")}
                  </button>
                </span>
              </div>
              <span>
                <strong>{money0(g.current)}</strong>{" "}
                <small className="finance-muted">{t("finance:whatif.ofTarget", { target: money0(g.target) })}</small>
              </span>
              <span className="finance-bar">
                <i className={`tone-bg-${g.color}`} style={{ width: `${percent}%` }} />
              </span>
              <small className="finance-muted">
                {t("finance:whatif.perMonth", { amount: money0(g.monthlyContribution) })} ·{" "}
                {g.current >= g.target ? t("finance:whatif.reached") : t("finance:whatif.doneBy", { date: shortDayLabel(g.targetDate) })}
                {months !== null && g.current < g.target && t("finance:whatif.toGo", { count: months })}
                {isShown && ` · ${t("finance:whatif.onChart")}`}
              </small>
            </div>
          );
        })}
      </div>
      <div className="finance-row finance-row--spread">
        <span className="finance-muted">{t("finance:whatif.contributions")}</span>
        <strong>{t("finance:whatif.perMonth", { amount: money0(monthlyGoals) })}</strong>
      </div>
      <div className="finance-row finance-row--spread">
        <span className="finance-muted">{t("finance:whatif.afterGoals")}</span>
        <strong className={leftover < 0 ? "tone-rose" : undefined}>{t("finance:whatif.perMonth", { amount: money0(leftover) })}</strong>
      </div>
    </section>
  );
}
