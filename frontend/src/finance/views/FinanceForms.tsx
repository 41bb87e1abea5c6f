// The item form and the goal form, for the real document and for a what-if draft.
import { useMemo, useState } from "react";
import { formatDate } from "../../appearance/format";
import { FormField, SheetFooter, TextInput } from "../../widgets/forms";
import { Sheet } from "../../widgets/Sheet";
import { Toggle } from "../../widgets/Toggle";
import { classNames } from "../../widgets/classNames";
import { shortDayLabel } from "../dates";
import type { FinanceEntry, GoalColor, IntervalUnit, SavingsGoal } from "../financeDoc";
import {
  canSaveEntry,
  entryFormState,
  entryFromForm,
  goalFormState,
  goalFromForm,
  monthsToGoal,
  savedAmount,
  defaultCategory,
  type EntryFormState,
  type FormVariant,
} from "../formRecords";
import { formatMoney, inputSymbol, parseAmount } from "../money";
import { cadenceLabel } from "../recurrence";
import { addMonthsClamped, todayKey } from "../dates";

const BUILT_IN = {
  expense: ["Home", "Bills", "Subscriptions", "Transport", "Health", "Groceries", "Other"],
  income: ["Salary", "Freelance", "Investments", "Other"],
};
const ADD_CATEGORY = "\u0000add";

interface EntryFormProps {
  item: FinanceEntry | null;
  prefillDate?: string;
  items: readonly FinanceEntry[];
  categoryOptions: readonly string[];
  hiddenCategories: readonly string[];
  variant?: FormVariant;
  participants?: number;
  onClose(): void;
  onSave(entry: FinanceEntry): void;
  onDelete?(id: string): void;
}

function categoryChoices(state: EntryFormState, props: EntryFormProps): string[] {
  const hidden = new Set(props.hiddenCategories);
  const names = [
    ...props.categoryOptions,
    ...BUILT_IN[state.kind],
    ...props.items.filter((item) => (item.kind === "income" ? "income" : "expense") === state.kind).map((item) => item.category),
    state.category,
  ];
  const seen = new Set<string>();
  return names.filter((name) => {
    const key = name.trim().toLowerCase();
    if (!key || seen.has(key) || (hidden.has(key) && name !== state.category)) return false;
    seen.add(key);
    return true;
  });
}

const UNITS: IntervalUnit[] = ["day", "week", "month", "year"];

export function EntryForm(props: EntryFormProps) {
  const { item, variant = "whatif", onClose, onSave, onDelete } = props;
  const [state, setState] = useState(() =>
    entryFormState(item, {
      variant,
      prefillDate: props.prefillDate,
      categoryOptions: props.categoryOptions,
      participants: props.participants,
    }),
  );
  const [newCategory, setNewCategory] = useState<string | null>(null);
  const set = (patch: Partial<EntryFormState>) => setState((current) => ({ ...current, ...patch }));
  const choices = useMemo(() => categoryChoices(state, props), [state, props]);
  const splitOn = variant === "entry" && state.kind === "expense" && state.split;
  const share = savedAmount(state, variant);
  const canSave = canSaveEntry(state, variant);
  const save = () => canSave && onSave(entryFromForm(state, item, variant));
  const interval = Math.max(1, Number.parseInt(state.intervalText, 10) || 1);
  const summary =
    cadenceLabel({ cadence: state.cadence, interval, intervalUnit: state.unit }) +
    (state.end === "on" && state.endDate ? ` · ends ${shortDayLabel(state.endDate)}` : "") +
    (state.end === "after" ? ` · ends after ${Math.max(1, Number.parseInt(state.endCountText, 10) || 1)} payments` : "");
  return (
    <Sheet
      open
      variant="modal"
      onClose={onClose}
      kicker={item ? "Edit item" : "New item"}
      title={item ? state.name.trim() || "Item" : state.kind === "income" ? "Add income" : "Add expense"}
      footer={
        <SheetFooter
          isEditing={Boolean(item)}
          canSave={canSave}
          onCancel={onClose}
          onSave={save}
          onDelete={item && onDelete ? () => onDelete(item.id) : undefined}
          saveLabel={item ? "Save changes" : "Add item"}
        />
      }
    >
      <form
        className="finance-form"
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
      >
        <div className="finance-seg" role="radiogroup" aria-label="Kind">
          {(["income", "expense"] as const).map((kind) => (
            <button
              key={kind}
              type="button"
              role="radio"
              aria-checked={state.kind === kind}
              className={classNames("finance-chip", state.kind === kind && "is-active")}
              onClick={() => set({ kind, category: defaultCategory(kind, props.categoryOptions) })}
            >
              {kind === "income" ? "Income" : "Expense"}
            </button>
          ))}
        </div>
        <FormField label="Name">
          <TextInput
            value={state.name}
            onChange={(name) => set({ name })}
            placeholder={state.kind === "income" ? "e.g. Salary" : "e.g. Rent"}
            autoFocus
            testId="entry-name"
          />
        </FormField>
        <FormField label={splitOn ? "Total amount" : "Amount"}>
          <span className="finance-money-input">
            <span aria-hidden>{inputSymbol()}</span>
            <TextInput value={state.amountText} onChange={(amountText) => set({ amountText })} placeholder="0.00" testId="entry-amount" />
          </span>
        </FormField>
        <FormField label={state.kind === "income" ? "Source" : "Category"}>
          {newCategory === null ? (
            <select
              className="input"
              value={state.category}
              data-testid="entry-category"
              onChange={(e) => (e.target.value === ADD_CATEGORY ? setNewCategory("") : set({ category: e.target.value }))}
            >
              {choices.map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
              <option value={ADD_CATEGORY}>Add category…</option>
            </select>
          ) : (
            <TextInput
              value={newCategory}
              autoFocus
              placeholder="New category"
              onChange={(text) => {
                setNewCategory(text);
                set({ category: text.trim() || state.category });
              }}
            />
          )}
        </FormField>
        <FormField label="Recurrence">
          <span className="finance-seg" role="radiogroup" aria-label="Recurrence">
            {(["once", "monthly", "yearly", "custom"] as const).map((cadence) => (
              <button
                key={cadence}
                type="button"
                role="radio"
                aria-checked={state.cadence === cadence}
                className={classNames("finance-chip", state.cadence === cadence && "is-active")}
                onClick={() => set({ cadence })}
              >
                {{ once: "Once", monthly: "Monthly", yearly: "Yearly", custom: "Custom" }[cadence]}
              </button>
            ))}
          </span>
          <input
            className="input"
            type="date"
            aria-label="First date"
            required
            value={state.firstDate}
            onChange={(e) => e.target.value && set({ firstDate: e.target.value })}
          />
        </FormField>
        {state.cadence === "custom" && (
          <FormField label="Every">
            <span className="finance-row">
              <TextInput value={state.intervalText} onChange={(intervalText) => set({ intervalText })} />
              <select
                className="input"
                aria-label="Unit"
                value={state.unit}
                onChange={(e) => set({ unit: e.target.value as IntervalUnit })}
              >
                {UNITS.map((unit) => (
                  <option key={unit} value={unit}>
                    {interval === 1 ? unit : `${unit}s`}
                  </option>
                ))}
              </select>
            </span>
          </FormField>
        )}
        {state.cadence !== "once" && (
          <FormField label="Ends" hint={summary}>
            <span className="finance-seg" role="radiogroup" aria-label="Ends">
              {(["never", "on", "after"] as const).map((end) => (
                <button
                  key={end}
                  type="button"
                  role="radio"
                  aria-checked={state.end === end}
                  className={classNames("finance-chip", state.end === end && "is-active")}
                  onClick={() => set({ end })}
                >
                  {{ never: "Never", on: "On date", after: "After N" }[end]}
                </button>
              ))}
            </span>
            {state.end === "on" && (
              <input
                className="input"
                type="date"
                aria-label="End date"
                placeholder="Pick a date"
                value={state.endDate}
                onChange={(e) => set({ endDate: e.target.value })}
              />
            )}
            {state.end === "after" && (
              <span className="finance-row">
                <TextInput value={state.endCountText} onChange={(endCountText) => set({ endCountText })} /> payments
              </span>
            )}
          </FormField>
        )}
        {variant === "entry" && state.kind === "expense" && (
          <>
            {state.cadence !== "once" && (
              <div className="finance-toggle-row">
                <span>
                  <strong>Variable expense</strong>
                  <small>Keep this as an average, then record this month's real amount from details.</small>
                </span>
                <Toggle value={state.variable} onChange={(variable) => set({ variable })} ariaLabel="Variable expense" />
              </div>
            )}
            <div className="finance-toggle-row">
              <span>
                <strong>Split expense</strong>
                <small>Save only your share in the finance model.</small>
              </span>
              <Toggle value={state.split} onChange={(split) => set({ split })} ariaLabel="Split expense" />
            </div>
            {state.split && (
              <FormField label="Split between" hint={share > 0 ? `Your share is saved as ${formatMoney(share)}.` : undefined}>
                <span className="finance-row">
                  <input
                    type="range"
                    min={2}
                    max={12}
                    step={1}
                    aria-label="People"
                    value={state.people}
                    onChange={(e) => set({ people: Number(e.target.value) })}
                  />
                  <span>{state.people} people</span>
                </span>
              </FormField>
            )}
          </>
        )}
        {variant === "whatif" && (
          <FormField label="Note">
            <TextInput value="" onChange={() => {}} placeholder="Optional — context, account, anything…" />
          </FormField>
        )}
        <button type="submit" hidden />
      </form>
    </Sheet>
  );
}

const GOAL_COLORS: GoalColor[] = ["sage", "amber", "rose", "sky"];

export function GoalForm({
  goal,
  variant = "whatif",
  onClose,
  onSave,
  onDelete,
}: {
  goal: SavingsGoal | null;
  variant?: FormVariant;
  onClose(): void;
  onSave(goal: SavingsGoal): void;
  onDelete?(id: string): void;
}) {
  const [state, setState] = useState(() => goalFormState(goal));
  const [funding, setFunding] = useState<"leftover" | "fixed">("leftover");
  const set = (patch: Partial<typeof state>) => setState((current) => ({ ...current, ...patch }));
  const [target, saved, contribution] = [parseAmount(state.targetText), parseAmount(state.savedText), parseAmount(state.contributionText)];
  const months = monthsToGoal(state);
  const canSave = state.name.trim() !== "" && target > 0;
  const save = () => canSave && onSave(goalFromForm(state, goal));
  const estimate =
    months > 0
      ? `At ${formatMoney(contribution, { decimals: 0 })}/mo you reach ${formatMoney(target, { decimals: 0 })} in about ${months} ${months === 1 ? "month" : "months"} — ${formatDate(`${addMonthsClamped(todayKey(), months).slice(0, 7)}-01`, { month: "long", year: "numeric" })}.`
      : target > 0 && saved >= target
        ? "Goal already reached 🎉"
        : "Set a contribution to estimate the arrival date.";
  return (
    <Sheet
      open
      variant="modal"
      onClose={onClose}
      kicker={goal ? "Edit goal" : "New goal"}
      title={goal ? state.name.trim() || "Goal" : "Add a goal"}
      footer={
        <SheetFooter
          isEditing={Boolean(goal)}
          canSave={canSave}
          onCancel={onClose}
          onSave={save}
          onDelete={goal && onDelete ? () => onDelete(goal.id) : undefined}
          saveLabel={goal ? "Save changes" : "Add goal"}
        />
      }
    >
      <form
        className="finance-form"
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
      >
        <FormField label="Goal name">
          <TextInput value={state.name} onChange={(name) => set({ name })} placeholder="e.g. Emergency fund" autoFocus testId="goal-name" />
        </FormField>
        <FormField label="Target">
          <TextInput value={state.targetText} onChange={(targetText) => set({ targetText })} placeholder="0" testId="goal-target" />
        </FormField>
        <FormField label="Already saved">
          <TextInput value={state.savedText} onChange={(savedText) => set({ savedText })} placeholder="0" testId="goal-saved" />
        </FormField>
        <FormField label="Monthly contribution" hint="/ mo · comes out of leftover">
          <TextInput
            value={state.contributionText}
            onChange={(contributionText) => set({ contributionText })}
            placeholder="0"
            testId="goal-contribution"
          />
        </FormField>
        {variant === "whatif" && (
          <span className="finance-seg" role="radiogroup" aria-label="Funding">
            {(["leftover", "fixed"] as const).map((choice) => (
              <button
                key={choice}
                type="button"
                role="radio"
                aria-checked={funding === choice}
                className={classNames("finance-chip", funding === choice && "is-active")}
                onClick={() => setFunding(choice)}
              >
                {choice === "leftover" ? "From leftover" : "Fixed transfer"}
              </button>
            ))}
          </span>
        )}
        <span className="finance-seg" role="radiogroup" aria-label="Color">
          {GOAL_COLORS.map((color) => (
            <button
              key={color}
              type="button"
              role="radio"
              aria-checked={state.color === color}
              aria-label={color}
              className={classNames("finance-swatch", `tone-bg-${color}`, state.color === color && "is-active")}
              onClick={() => set({ color })}
            />
          ))}
        </span>
        <p className="finance-muted" data-testid="goal-estimate">
          {estimate}
        </p>
        <button type="submit" hidden />
      </form>
    </Sheet>
  );
}
