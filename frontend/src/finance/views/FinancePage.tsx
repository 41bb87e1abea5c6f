// The finance page: the month in one line, where the balance is heading, where the money
// goes and what is due, with the items, goals and settings tabs and the what-if editor.
import { useEffect, useMemo, useState } from "react";
import type { PageProps } from "../../shell/pageTypes";
import { PillTabs } from "../../widgets/PillTabs";
import { classNames } from "../../widgets/classNames";
import { isBill } from "../bills";
import { removeCategory, renameCategory } from "../categories";
import { balanceTimeline, monthlyModel, spendByCategory, uniqueCategoryNames } from "../balances";
import { addDayCount, daysBetween, monthKey, shortDayLabel, todayKey } from "../dates";
import { financeId, type FinanceEntry, type SavingsGoal } from "../financeDoc";
import { useFinance } from "../financeStore";
import { formatMoney, parseAmount } from "../money";
import { cadenceLabel, monthAmount, occurrencesBetween } from "../recurrence";
import { BalanceChart } from "./BalanceChart";
import { EntryForm, GoalForm } from "./FinanceForms";
import { WhatIfOverlay } from "./WhatIfOverlay";
import "./finance.css";

type Tab = "dashboard" | "io" | "goals" | "settings";
type Editing<T> = { record: T | null; prefill?: string } | null;

export default function FinancePage(_: PageProps) {
  const finance = useFinance();
  const [tab, setTab] = useState<Tab>("dashboard");
  const [entryEdit, setEntryEdit] = useState<Editing<FinanceEntry>>(null);
  const [goalEdit, setGoalEdit] = useState<Editing<SavingsGoal>>(null);
  const [whatIf, setWhatIf] = useState(false);
  const { entries, goals, settings, transactions, budgets, loaded } = finance;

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
        <h1>Finance</h1>
        {tab === "io" && (
          <button type="button" className="button button--primary" data-testid="finance-add" onClick={() => setEntryEdit({ record: null })}>
            + Add
          </button>
        )}
        {tab === "goals" && (
          <button
            type="button"
            className="button button--primary"
            data-testid="finance-add-goal"
            onClick={() => setGoalEdit({ record: null })}
          >
            + Add goal
          </button>
        )}
      </header>
      <PillTabs
        value={tab}
        onChange={setTab}
        ariaLabel="Finance"
        options={[
          { value: "dashboard", label: "Dashboard" },
          { value: "io", label: "Income & Expenses" },
          { value: "goals", label: "Goals" },
          { value: "settings", label: "Settings" },
        ]}
      />
      {!loaded ? (
        <p className="finance-muted">Balancing the books…</p>
      ) : tab === "dashboard" ? (
        <Dashboard onWhatIf={() => setWhatIf(true)} onDay={(date) => setEntryEdit({ record: null, prefill: date })} />
      ) : tab === "io" ? (
        <ItemsTab onAdd={() => setEntryEdit({ record: null })} onOpen={(record) => setEntryEdit({ record })} />
      ) : tab === "goals" ? (
        <GoalsTab onOpen={(record) => setGoalEdit({ record })} />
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

function Dashboard({ onWhatIf, onDay }: { onWhatIf(): void; onDay(date: string): void }) {
  const { entries, goals, settings, transactions } = useFinance();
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
  const money = (value: number, sign = false) => formatMoney(value, { decimals: 0, sign });

  return (
    <div className="finance-dashboard">
      <section className="finance-card finance-month" data-testid="finance-month">
        <div className="finance-muted">{free >= 0 ? "This month · Free after expenses" : "This month · Spending over income"}</div>
        <div className="finance-equation">
          <span>
            <small>Income</small>
            {money(income)}
          </span>
          −
          <span>
            <small>Committed</small>
            {money(committed)}
          </span>
          −
          <span>
            <small>One-offs</small>
            {money(oneOffs("expense"))}
          </span>
          =
          <span className={free >= 0 ? "tone-sage" : "tone-rose"}>
            <small>{free >= 0 ? "Free" : "Over"}</small>
            {money(free, true)}
          </span>
        </div>
      </section>
      <section className="finance-card">
        <div className="finance-card__head">
          <div>
            <h2>Balance timeline</h2>
            <span className="finance-muted">Settled past and forecast future, split at today</span>
          </div>
          <button type="button" className="button button--ghost" data-testid="open-whatif" onClick={onWhatIf}>
            Open What-if
          </button>
        </div>
        {negative && (
          <p className="finance-notice" role="status">
            Heads up — at this rate your balance goes negative on {shortDayLabel(negative.date)}. Open What-if to test a fix.
          </p>
        )}
        <BalanceChart timeline={timeline} empty={entries.length === 0 && transactions.length === 0} onDayClick={onDay} />
      </section>
      <div className="finance-columns">
        <section className="finance-card">
          <div className="finance-card__head">
            <div>
              <h2>Where your money goes</h2>
              <span className="finance-muted">Committed spend by category</span>
            </div>
            <span>
              {money(categories.reduce((t, c) => t + c.amount, 0))} <small className="finance-muted">/ month</small>
            </span>
          </div>
          {categories.length === 0 ? (
            <p className="finance-muted">Add expenses to see where your money goes.</p>
          ) : (
            categories.map((row) => (
              <div key={row.name} className="finance-category">
                <span>{row.name}</span>
                <span>
                  {money(row.amount)} · {Math.round(row.pctOfSpend)}%
                </span>
                <span className="finance-bar">
                  <i style={{ width: `${Math.max(4, (row.amount / largest) * 100)}%` }} />
                </span>
                {row.pctOfIncome > 0 && <small className="finance-muted">{Math.round(row.pctOfIncome)}% of income</small>}
              </div>
            ))
          )}
        </section>
        <section className="finance-card">
          <div className="finance-card__head">
            <div>
              <h2>Upcoming expenses</h2>
              <span className="finance-muted">What's due next</span>
            </div>
          </div>
          {upcoming.length === 0 ? (
            <p className="finance-muted">Nothing due in the next 30 days.</p>
          ) : (
            <>
              <p>
                <strong>{money(soon.reduce((t, e) => t + e.amount, 0))}</strong> <span className="finance-muted">due in next 30d</span>
              </p>
              <div className="finance-due-line">
                {soon.map((bill) => (
                  <i
                    key={bill.id}
                    style={{ left: `${(daysBetween(today, bill.nextCharge) / 30) * 100}%` }}
                    title={`${shortDayLabel(bill.nextCharge)}\n${bill.merchant} · ${money(bill.amount)}`}
                    aria-label={`${bill.merchant}, ${money(bill.amount)} on ${shortDayLabel(bill.nextCharge)}`}
                  />
                ))}
              </div>
              {soon.slice(0, 5).map((bill) => (
                <div key={bill.id} className="finance-row finance-row--spread">
                  <span>
                    {bill.merchant}
                    <small className="finance-muted">
                      {" "}
                      {shortDayLabel(bill.nextCharge)} · {bill.category}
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

function ItemsTab({ onAdd, onOpen }: { onAdd(): void; onOpen(entry: FinanceEntry): void }) {
  const { entries } = useFinance();
  const [type, setType] = useState<"all" | "income" | "expense">("all");
  const [search, setSearch] = useState("");
  if (entries.length === 0) {
    return (
      <div className="finance-card finance-empty">
        <small className="finance-muted">Empty</small>
        <h2>Track what comes in and what goes out.</h2>
        <p className="finance-muted">
          Add a recurring item — salary, rent, a subscription. Zintra will normalize it to a monthly figure and roll it into your money
          model.
        </p>
        <button type="button" className="button button--primary" onClick={onAdd}>
          + Add an item
        </button>
      </div>
    );
  }
  const year = todayKey().slice(0, 4);
  const month = todayKey().slice(5, 7);
  const [from, to] = [`${year}-${month}-01`, addDayCount(`${year}-${String(Number(month) + 1).padStart(2, "0")}-01`, -1)];
  const to_ = month === "12" ? `${year}-12-31` : to;
  const shown = entries.filter(
    (e) =>
      (type === "all" || (type === "income") === (e.kind === "income")) && e.merchant.toLowerCase().includes(search.trim().toLowerCase()),
  );
  const rows = shown
    .flatMap((entry) =>
      entry.paused
        ? entry.nextCharge.slice(5, 7) === month
          ? [{ key: entry.id, entry, date: entry.nextCharge, amount: entry.amount }]
          : []
        : occurrencesBetween(entry, from, to_)
            .slice(0, 6)
            .map((o) => ({ key: o.event.id, entry, date: o.date, amount: Math.abs(o.event.amount) })),
    )
    .sort((a, b) => a.date.localeCompare(b.date));
  return (
    <section className="finance-card">
      <div className="finance-row">
        <PillTabs
          value={type}
          onChange={setType}
          ariaLabel="Type"
          options={[
            { value: "all", label: "All" },
            { value: "income", label: "Income" },
            { value: "expense", label: "Expenses" },
          ]}
        />
        <input className="input" placeholder="Search by name…" value={search} onChange={(e) => setSearch(e.target.value)} />
      </div>
      <table className="finance-table" data-testid="finance-items">
        <thead>
          <tr>
            <th>Name</th>
            <th>Category</th>
            <th>Type</th>
            <th>Date</th>
            <th>Amount</th>
            <th>Status</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.key}>
              <td>
                <button type="button" className="link-button" onClick={() => onOpen(row.entry)}>
                  {row.entry.merchant}
                </button>
                <small className="finance-muted"> {cadenceLabel(row.entry)}</small>
              </td>
              <td>{row.entry.category || "Uncategorized"}</td>
              <td>{row.entry.kind === "income" ? "Income" : "Expense"}</td>
              <td>{shortDayLabel(row.date)}</td>
              <td className={row.entry.kind === "income" ? "tone-sage" : undefined}>
                {formatMoney(row.entry.kind === "income" ? row.amount : -row.amount)}
              </td>
              <td>{row.entry.paused ? "Paused" : row.date < todayKey() ? "Paid" : "Upcoming"}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}

function GoalsTab({ onOpen }: { onOpen(goal: SavingsGoal): void }) {
  const { goals, upsertGoal } = useFinance();
  if (goals.length === 0) return <p className="finance-muted">No goals yet.</p>;
  return (
    <div className="finance-goals">
      {goals.map((goal) => {
        const pct = goal.target > 0 ? Math.min(100, Math.round((goal.current / goal.target) * 100)) : 0;
        return (
          <section key={goal.id} className="finance-card finance-goal" data-testid="finance-goal">
            <div className="finance-row finance-row--spread">
              <button type="button" className="link-button" onClick={() => onOpen(goal)}>
                <i className={classNames("finance-dot", `tone-bg-${goal.color}`)} /> {goal.name}
              </button>
              <span>{pct}%</span>
            </div>
            <span className="finance-bar">
              <i className={`tone-bg-${goal.color}`} style={{ width: `${pct}%` }} />
            </span>
            <small className="finance-muted">
              {formatMoney(goal.current, { decimals: 0 })} of {formatMoney(goal.target, { decimals: 0 })} · {shortDayLabel(goal.targetDate)}
            </small>
            <button
              type="button"
              className="finance-chip"
              onClick={() => upsertGoal({ ...goal, current: Math.min(goal.target, goal.current + 50) })}
            >
              +{formatMoney(50, { decimals: 0 })}
            </button>
          </section>
        );
      })}
    </div>
  );
}

function SettingsTab() {
  const { settings, updateSettings } = useFinance();
  const [date, setDate] = useState(todayKey());
  const [amount, setAmount] = useState("");
  const addReading = () => {
    const value = parseAmount(amount);
    if (!amount.trim()) return;
    const others = settings.balanceCheckpoints.filter((c) => c.date !== date);
    updateSettings({ balanceCheckpoints: [...others, { id: financeId("bcp"), date, amount: value }] });
    setAmount("");
  };
  return (
    <div className="finance-dashboard">
      <section className="finance-card">
        <h2>Balance readings</h2>
        <form
          className="finance-row"
          onSubmit={(event) => {
            event.preventDefault();
            addReading();
          }}
        >
          <input
            className="input"
            type="date"
            aria-label="Reading date"
            value={date}
            onChange={(e) => e.target.value && setDate(e.target.value)}
          />
          <input
            className="input"
            aria-label="Balance"
            placeholder="0.00"
            value={amount}
            data-testid="reading-amount"
            onChange={(e) => setAmount(e.target.value)}
          />
          <button type="submit" className="button button--primary">
            Add reading
          </button>
        </form>
        {[...settings.balanceCheckpoints].reverse().map((checkpoint) => (
          <div key={checkpoint.id} className="finance-row finance-row--spread" data-testid="finance-reading">
            <span>{shortDayLabel(checkpoint.date)}</span>
            <span>{formatMoney(checkpoint.amount)}</span>
            <button
              type="button"
              className="finance-chip"
              aria-label={`Remove the reading of ${shortDayLabel(checkpoint.date)}`}
              onClick={() => updateSettings({ balanceCheckpoints: settings.balanceCheckpoints.filter((c) => c.id !== checkpoint.id) })}
            >
              ×
            </button>
          </div>
        ))}
      </section>
      <CategoriesSection />
      <section className="finance-card">
        <h2>Reserve</h2>
        <label className="finance-row">
          <input
            type="range"
            min={0}
            max={100}
            step={5}
            value={settings.reservePercent}
            aria-label="Reserve"
            onChange={(e) => updateSettings({ reservePercent: Number(e.target.value) })}
          />
          <span>{settings.reservePercent}%</span>
        </label>
      </section>
    </div>
  );
}

const BUILT_IN_CATEGORIES = [
  "Home",
  "Bills",
  "Subscriptions",
  "Transport",
  "Health",
  "Groceries",
  "Other",
  "Salary",
  "Freelance",
  "Investments",
];

function CategoriesSection() {
  const finance = useFinance();
  const [editing, setEditing] = useState<{ name: string; text: string } | null>(null);
  const used = (name: string) => finance.entries.filter((e) => e.category.trim().toLowerCase() === name.toLowerCase()).length;
  const hidden = new Set(finance.settings.hiddenCategories);
  const names = uniqueCategoryNames([
    ...BUILT_IN_CATEGORIES,
    ...finance.budgets.map((b) => b.name),
    ...finance.entries.map((e) => e.category),
  ]).filter((name) => !hidden.has(name.toLowerCase()) || used(name) > 0);
  const taken = (text: string) => names.some((name) => name.toLowerCase() === text.trim().toLowerCase());
  const rename = () => {
    if (!editing || !editing.text.trim() || editing.text.trim() === editing.name || taken(editing.text)) return;
    finance.replaceAll(renameCategory(finance, editing.name, editing.text));
    setEditing(null);
  };
  return (
    <section className="finance-card" data-testid="finance-categories">
      <h2>Categories</h2>
      {names.map((name) => (
        <div key={name} className="finance-row finance-row--spread">
          {editing?.name === name ? (
            <form
              className="finance-row"
              onSubmit={(event) => {
                event.preventDefault();
                rename();
              }}
            >
              <input
                className="input"
                aria-label="Name"
                autoFocus
                value={editing.text}
                onChange={(e) => setEditing({ name, text: e.target.value })}
              />
              <button
                type="submit"
                className="finance-chip"
                disabled={!editing.text.trim() || editing.text.trim() === name || taken(editing.text)}
              >
                Rename
              </button>
              {taken(editing.text) && editing.text.trim().toLowerCase() !== name.toLowerCase() && (
                <small className="tone-rose">A category with this name already exists.</small>
              )}
            </form>
          ) : (
            <span>
              {name}{" "}
              <small className="finance-muted">
                {BUILT_IN_CATEGORIES.includes(name) ? "default · " : ""}
                {used(name) === 1 ? "1 item" : `${used(name)} items`}
              </small>
            </span>
          )}
          <span className="finance-row">
            <button
              type="button"
              className="finance-chip"
              aria-label={editing?.name === name ? "Done editing" : `Edit the name of ${name}`}
              onClick={() => setEditing(editing?.name === name ? null : { name, text: name })}
            >
              {editing?.name === name ? "Done" : "Edit"}
            </button>
            <button
              type="button"
              className="finance-chip"
              aria-label={`Remove category ${name}`}
              onClick={() => finance.replaceAll(removeCategory(finance, name))}
            >
              Remove
            </button>
          </span>
        </div>
      ))}
    </section>
  );
}
