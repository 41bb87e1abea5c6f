// The what-if editor: a private draft of the document, compared live against the actual plan.
import { useEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { Dialog } from "../../widgets/Dialog";
import { useEscape } from "../../widgets/escape";
import { classNames } from "../../widgets/classNames";
import { balanceTimeline } from "../balances";
import { daysBetween, shortDayLabel, todayKey } from "../dates";
import { financeId, type FinanceDoc, type FinanceEntry, type SavingsGoal, type WhatIfSnapshot } from "../financeDoc";
import { formatMoney } from "../money";
import { cadenceLabel } from "../recurrence";
import {
  bumpReserve,
  copyDocument,
  draftAfterDocumentChange,
  goalMovedTo,
  outcomeOf,
  scenarioChanges,
  healthGrade,
  savingsRate,
  type Outcome,
  snapshotScenario,
} from "../scenario";
import { PillTabs } from "../../widgets/PillTabs";
import { BalanceChart } from "./BalanceChart";
import { EntryForm, GoalForm } from "./FinanceForms";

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
const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export function WhatIfOverlay({ actual, onClose, onApply, onSaveSnapshot, onDeleteSnapshot }: Props) {
  const [draft, setDraft] = useState(() => copyDocument(actual));
  const [selected, setSelected] = useState<string | null>(null);
  const [dialog, setDialog] = useState<"review" | "close" | null>(null);
  const [itemEdit, setItemEdit] = useState<{ record: FinanceEntry | null; prefill?: string } | null>(null);
  const [goalEdit, setGoalEdit] = useState<{ record: SavingsGoal | null } | null>(null);
  const [flagGoal, setFlagGoal] = useState<string | null>(null);
  const [sideTab, setSideTab] = useState<"scenarios" | "health">("scenarios");
  const [renaming, setRenaming] = useState<{ snapshot: WhatIfSnapshot; name: string } | null>(null);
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
  const scenarioName = snapshot?.name ?? (changes.total > 0 ? "this draft" : "Base");
  const goal = draft.goals.find((g) => g.id === flagGoal) ?? draft.goals[0];
  const today = todayKey();

  const edit = (change: (doc: FinanceDoc) => FinanceDoc) => setDraft((current) => change(current));
  const upsertItem = (entry: FinanceEntry) =>
    edit((doc) => ({
      ...doc,
      entries: doc.entries.some((e) => e.id === entry.id)
        ? doc.entries.map((e) => (e.id === entry.id ? entry : e))
        : [...doc.entries, entry],
    }));
  const upsertGoal = (next: SavingsGoal) =>
    edit((doc) => ({
      ...doc,
      goals: doc.goals.some((g) => g.id === next.id) ? doc.goals.map((g) => (g.id === next.id ? next : g)) : [...doc.goals, next],
    }));
  const apply = () => {
    onApply({ ...draft, snapshots: copyDocument(actual).snapshots });
    onClose();
  };
  const requestClose = () => (changes.total > 0 ? setDialog("close") : onClose());
  useEscape(!dialog && !itemEdit && !goalEdit, requestClose);

  const saveSnapshot = () => {
    const now = new Date().toISOString();
    const record: WhatIfSnapshot = snapshot
      ? { ...snapshot, subscriptions: draft.entries, goals: draft.goals, reservePercent: draft.settings.reservePercent, updatedAt: now }
      : {
          id: financeId("snap"),
          name: `Snapshot ${actual.snapshots.length + 1}`,
          createdAt: now,
          updatedAt: now,
          subscriptions: draft.entries,
          goals: draft.goals,
          reservePercent: draft.settings.reservePercent,
        };
    setSelected(record.id);
    onSaveSnapshot(record);
  };

  const tiles = [
    { label: "End balance", value: money0(scenario.endBalance), sub: `${money0(scenario.endBalance - base.endBalance, true)} vs base` },
    {
      label: "Lowest balance",
      value: money0(scenario.lowestBalance.balance),
      sub: scenario.lowestBalance.date ? `around ${shortDayLabel(scenario.lowestBalance.date)}` : "today",
    },
    {
      label: "Monthly leftover",
      value: money0(scenario.model.leftover),
      sub: "after expenses & goals",
      tone: scenario.model.leftover >= 0 ? "sage" : "rose",
    },
    {
      label: "Usable leftover",
      value: money0(scenario.currentMonth.usableLeftover),
      sub: `@${draft.settings.reservePercent}% reserve`,
      reserve: true,
    },
    { label: "Daily cap", value: money0(scenario.currentMonth.dailySpendLimit), sub: "safe to spend / day" },
  ];

  return createPortal(
    <div className="whatif" role="dialog" aria-modal="true" aria-label="What-if" data-testid="whatif">
      <header className="whatif__head">
        <div>
          <small className="finance-muted">{snapshot?.name ?? "Base"} · Working draft</small>
          <h1>What-if</h1>
        </div>
        <span className="finance-chip">Temporary until applied</span>
        <button type="button" className="button button--ghost" onClick={requestClose}>
          Close
        </button>
      </header>
      <div className="whatif__body">
        <main className="whatif__main">
          <section className="finance-card">
            <h2>Where {scenarioName} is headed</h2>
            <span className="finance-muted">settled past · scenario future</span>
            <BalanceChart
              timeline={timeline}
              baseline={changes.total > 0 ? baseline : undefined}
              presets={PRESETS}
              initialPreset="6M"
              pastLabel="Actual"
              futureLabel="Scenario"
              showHeader={false}
              focus={focus}
              onDayClick={(date) => setItemEdit({ record: null, prefill: date })}
              onEventClick={(event) => {
                const item = draft.entries.find((e) => e.id === event.subscriptionId);
                if (item) setItemEdit({ record: item });
              }}
              goalFlag={
                goal?.targetDate
                  ? {
                      day: daysBetween(today, goal.targetDate),
                      label: `${(goal.name.split(/\s+/)[0] || "Goal").slice(0, 10)} · ${shortDayLabel(goal.targetDate)}`,
                      sub: `${money0(goal.monthlyContribution)}/mo`,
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
                      <button
                        type="button"
                        className="finance-chip"
                        aria-label="Lower reserve"
                        onClick={() =>
                          edit((d) => ({ ...d, settings: { ...d.settings, reservePercent: bumpReserve(d.settings.reservePercent, -5) } }))
                        }
                      >
                        −
                      </button>
                      <button
                        type="button"
                        className="finance-chip"
                        aria-label="Raise reserve"
                        onClick={() =>
                          edit((d) => ({ ...d, settings: { ...d.settings, reservePercent: bumpReserve(d.settings.reservePercent, 5) } }))
                        }
                      >
                        +
                      </button>
                    </>
                  )}
                </small>
              </div>
            ))}
          </div>
          <section className="finance-card">
            <div className="finance-card__head">
              <div>
                <h2>Savings goals</h2>
                <span className="finance-muted">drag the flag on the chart to move a target date</span>
              </div>
              <button type="button" className="button button--ghost" onClick={() => setGoalEdit({ record: null })}>
                Add goal
              </button>
            </div>
            {draft.goals.length === 0 && <p className="finance-muted">No goals in this scenario.</p>}
            <div className="finance-goals">
              {draft.goals.map((g) => {
                const months = g.monthlyContribution > 0 ? Math.max(0, Math.ceil((g.target - g.current) / g.monthlyContribution)) : null;
                return (
                  <div
                    key={g.id}
                    className={classNames("finance-card finance-goal", g === goal && "is-selected")}
                    data-testid="whatif-goal"
                  >
                    <div className="finance-row finance-row--spread">
                      <span>
                        <i className={classNames("finance-dot", `tone-bg-${g.color}`)} /> {g.name}
                      </span>
                      <button type="button" className="finance-chip" onClick={() => setGoalEdit({ record: g })}>
                        Edit
                      </button>
                      <button
                        type="button"
                        className={classNames("finance-chip", g === goal && "is-active")}
                        aria-pressed={g === goal}
                        onClick={() => setFlagGoal(g.id)}
                      >
                        {g === goal ? "Shown" : "Select"}
                      </button>
                    </div>
                    <small className="finance-muted">
                      {money0(g.current)} of {money0(g.target)} · {money0(g.monthlyContribution)}/mo ·{" "}
                      {g.current >= g.target ? "Reached" : `done ${shortDayLabel(g.targetDate)}`}
                      {months !== null && g.current < g.target ? ` · ${plural(months, "month", "months")} to go` : ""}
                    </small>
                  </div>
                );
              })}
            </div>
          </section>
        </main>
        <aside className="whatif__side">
          <PillTabs
            value={sideTab}
            onChange={setSideTab}
            ariaLabel="Side panel"
            options={[
              { value: "scenarios", label: "Scenarios" },
              { value: "health", label: "Health" },
            ]}
          />
          {sideTab === "health" ? (
            <HealthPanel scenarioName={scenarioName} outcome={scenario} />
          ) : (
            <>
              <section className="finance-card">
                <h2>Select scenario</h2>
                <button
                  type="button"
                  className={classNames("whatif__scenario", !selected && changes.total === 0 && "is-active")}
                  onClick={() => (setDraft(copyDocument(actual)), setSelected(null))}
                >
                  <strong>Base</strong> <small>Your current plan</small> <span>{money0(base.endBalance)}</span>
                </button>
                {changes.total > 0 && (
                  <div className={classNames("whatif__scenario", !selected && "is-active")} data-testid="whatif-draft-row">
                    <strong>This draft</strong>{" "}
                    <small>
                      {snapshot ? `From “${snapshot.name}” · ` : ""}
                      {plural(changes.total, "change", "changes")}
                    </small>{" "}
                    <span>
                      {money0(scenario.endBalance)} {money0(scenario.endBalance - base.endBalance, true)}
                    </span>
                  </div>
                )}
                {actual.snapshots.map((s) => (
                  <div key={s.id} className={classNames("whatif__scenario", selected === s.id && "is-active")}>
                    <button
                      type="button"
                      className="link-button"
                      onClick={() => (setDraft(snapshotScenario(actual, s)), setSelected(s.id))}
                    >
                      <strong>{s.name}</strong> <small>Saved {shortDayLabel(s.updatedAt.slice(0, 10))}</small>
                    </button>
                    <button
                      type="button"
                      className="finance-chip"
                      aria-label={`Rename ${s.name}`}
                      onClick={() => setRenaming({ snapshot: s, name: s.name })}
                    >
                      Rename
                    </button>
                    <button
                      type="button"
                      className="finance-chip"
                      aria-label={`Duplicate ${s.name}`}
                      onClick={() => {
                        const now = new Date().toISOString();
                        const copy = snapshotScenario(actual, s);
                        onSaveSnapshot({
                          id: financeId("snap"),
                          name: `${s.name} copy`,
                          createdAt: now,
                          updatedAt: now,
                          subscriptions: copy.entries,
                          goals: copy.goals,
                          reservePercent: copy.settings.reservePercent,
                        });
                      }}
                    >
                      Duplicate
                    </button>
                    <button
                      type="button"
                      className="finance-chip"
                      aria-label={`Delete ${s.name}`}
                      onClick={() => {
                        onDeleteSnapshot(s.id);
                        if (selected === s.id) setSelected(null);
                      }}
                    >
                      Delete
                    </button>
                  </div>
                ))}
                <button type="button" className="button button--ghost" onClick={saveSnapshot}>
                  {snapshot ? "Update snapshot" : "Save as snapshot"}
                </button>
              </section>
              <section className="finance-card">
                <div className="finance-card__head">
                  <h2>Income & expenses</h2>
                  <button type="button" className="finance-chip" onClick={() => setItemEdit({ record: null })}>
                    Add
                  </button>
                </div>
                <small className="finance-muted">{plural(draft.entries.length, "item", "items")}</small>
                {draft.entries.length === 0 && <p className="finance-muted">No items in this scenario.</p>}
                {draft.entries.map((entry) => (
                  <div key={entry.id} className="whatif__item" data-testid="whatif-item">
                    <button
                      type="button"
                      className="link-button"
                      onClick={() => setFocus({ date: entry.nextCharge, span: 7, token: Date.now() })}
                    >
                      {entry.merchant} {entry.paused && <span className="finance-chip">Paused</span>}
                      <small className="finance-muted">
                        {" "}
                        {cadenceLabel(entry)} · {shortDayLabel(entry.nextCharge)}
                      </small>
                    </button>
                    <span>{money0(entry.kind === "income" ? entry.amount : -entry.amount, true)}</span>
                    <button type="button" className="finance-chip" onClick={() => setItemEdit({ record: entry })}>
                      Edit
                    </button>
                    <button
                      type="button"
                      className="finance-chip"
                      aria-label={`${entry.paused ? "Resume" : "Pause"} ${entry.merchant}`}
                      onClick={() => upsertItem({ ...entry, paused: !entry.paused })}
                    >
                      {entry.paused ? "Resume" : "Pause"}
                    </button>
                    <button
                      type="button"
                      className="finance-chip"
                      aria-label={`Remove ${entry.merchant}`}
                      onClick={() => edit((d) => ({ ...d, entries: d.entries.filter((e) => e.id !== entry.id) }))}
                    >
                      Remove
                    </button>
                  </div>
                ))}
                <button type="button" className="button button--primary" onClick={() => setDialog("review")}>
                  Compare to actual
                </button>
              </section>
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
          hiddenCategories={draft.settings.hiddenCategories}
          onClose={() => setItemEdit(null)}
          onSave={(entry) => {
            upsertItem(entry);
            setItemEdit(null);
          }}
          onDelete={(id) => {
            edit((d) => ({ ...d, entries: d.entries.filter((e) => e.id !== id) }));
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
        <Dialog label="Review changes" onClose={() => setDialog(null)} className="whatif__review">
          <small className="finance-muted">Apply scenario</small>
          <h2>Review changes</h2>
          <div className="whatif__tiles">
            <span>End balance {money0(scenario.endBalance - base.endBalance, true)}</span>
            <span>Leftover {money0(scenario.model.leftover - base.model.leftover, true)}</span>
            <span>Daily cap {money0(scenario.currentMonth.dailySpendLimit - base.currentMonth.dailySpendLimit, true)}</span>
          </div>
          {changes.total === 0 ? (
            <p className="finance-muted">No scenario changes to apply.</p>
          ) : (
            <ul data-testid="whatif-changes">
              {changes.added.map((e) => (
                <li key={`a${e.id}`}>Add {e.merchant}</li>
              ))}
              {changes.edited.map((e) => (
                <li key={`e${e.id}`}>Update {e.merchant}</li>
              ))}
              {changes.paused.map((e) => (
                <li key={`p${e.id}`}>Pause {e.merchant}</li>
              ))}
              {changes.removed.map((e) => (
                <li key={`r${e.id}`}>Remove {e.merchant}</li>
              ))}
              {changes.goals.added.map((g) => (
                <li key={`ga${g.id}`}>Add {g.name}</li>
              ))}
              {changes.goals.edited.map((g) => (
                <li key={`ge${g.id}`}>Update {g.name}</li>
              ))}
              {changes.goals.removed.map((g) => (
                <li key={`gr${g.id}`}>Remove {g.name}</li>
              ))}
              {changes.settings.map((s) => (
                <li key={s.label}>
                  {s.label}: {s.label === "Reserve rule" ? `${s.from}% → ${s.to}%` : `${money0(s.from)} → ${money0(s.to)}`}
                </li>
              ))}
            </ul>
          )}
          <div className="sheet-footer">
            <button type="button" className="button button--ghost" onClick={() => setDialog(null)}>
              Back
            </button>
            <button type="button" className="button button--primary" disabled={changes.total === 0} onClick={apply}>
              Apply all
            </button>
          </div>
        </Dialog>
      )}
      {renaming && (
        <Dialog label="Rename snapshot" onClose={() => setRenaming(null)} className="whatif__review">
          <small className="finance-muted">Snapshot</small>
          <h2>Rename snapshot</h2>
          <form
            onSubmit={(event) => {
              event.preventDefault();
              if (!renaming.name.trim()) return;
              onSaveSnapshot({ ...renaming.snapshot, name: renaming.name.trim(), updatedAt: new Date().toISOString() });
              setRenaming(null);
            }}
          >
            <input
              className="input"
              autoFocus
              placeholder="Snapshot name"
              value={renaming.name}
              onChange={(e) => setRenaming({ ...renaming, name: e.target.value })}
            />
            <div className="sheet-footer">
              <button type="button" className="button button--ghost" onClick={() => setRenaming(null)}>
                Cancel
              </button>
              <button type="submit" className="button button--primary" disabled={!renaming.name.trim()}>
                Save
              </button>
            </div>
          </form>
        </Dialog>
      )}
      {dialog === "close" && (
        <Dialog label="Unsaved changes" onClose={() => setDialog(null)}>
          <small className="finance-muted">Unsaved changes</small>
          <h2>Save before closing?</h2>
          <p>
            {changes.total === 1
              ? "There is 1 unsaved change in this scenario."
              : `There are ${changes.total} unsaved changes in this scenario.`}{" "}
            Saving applies them to your finances.
          </p>
          <div className="sheet-footer">
            <button type="button" className="button button--ghost" onClick={() => setDialog(null)}>
              Cancel
            </button>
            <button type="button" className="button button--ghost" onClick={onClose}>
              Don't save
            </button>
            <button type="button" className="button button--primary" onClick={apply}>
              Save
            </button>
          </div>
        </Dialog>
      )}
    </div>,
    document.body,
  );
}

function HealthPanel({ scenarioName, outcome }: { scenarioName: string; outcome: Outcome }) {
  const { monthlyIncome: income, monthlyCommitted: committed } = outcome.model;
  const rate = savingsRate(income, committed);
  const grade = healthGrade(rate);
  const lowest = outcome.lowestBalance;
  return (
    <section className="finance-card" data-testid="whatif-health">
      <h2>Zintra</h2>
      <span className="finance-muted">read your {scenarioName} scenario</span>
      <div className="finance-card">
        <small className="finance-muted">Scenario health</small>
        <strong>
          {grade.letter} · {grade.label}
        </strong>
        <span>{grade.text}</span>
      </div>
      <div className="whatif__tiles">
        <span>
          <small className="finance-muted">Savings rate</small> <strong>{rate}%</strong>{" "}
          <small className="finance-muted">of income kept each month</small>
        </span>
        <span>
          <small className="finance-muted">Runway</small>{" "}
          <strong>{committed === 0 ? "∞" : `${(outcome.endBalance / committed).toFixed(1)} mo`}</strong>{" "}
          <small className="finance-muted">of expenses at end balance</small>
        </span>
        <span>
          <small className="finance-muted">Lowest point</small>{" "}
          <strong className={lowest.balance < 400 ? "tone-rose" : undefined}>{money0(lowest.balance)}</strong>{" "}
          <small className="finance-muted">{lowest.date ? `around ${shortDayLabel(lowest.date)}` : "today"}</small>
        </span>
      </div>
    </section>
  );
}
