// The item form and the goal form, for the real document and for a what-if draft.
import { categoryName } from "./categoryName";
import { useMemo, useState } from "react";
import { formatDate } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { Field, SheetFooter, TextInput } from "../../widgets/forms";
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
import { BUILT_IN_CATEGORIES, categoryColor } from "../categories";
import type { Budget } from "../financeDoc";
import { ChipRadios, ColorSwatches } from "./ChipRadios";
import { DateField } from "./DateField";
import { addMonthsClamped, todayKey } from "../dates";

const ADD_CATEGORY = "\u0000add";

interface EntryFormProps {
  item: FinanceEntry | null;
  prefillDate?: string;
  items: readonly FinanceEntry[];
  categoryOptions: readonly string[];
  hiddenCategories: readonly string[];
  /** The stored category looks, for the colour beside the category. */
  categoryLooks?: readonly Budget[];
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
    ...BUILT_IN_CATEGORIES[state.kind],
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
  // Collected for the user's own context; no record has a place for it.
  const [note, setNote] = useState("");
  const set = (patch: Partial<EntryFormState>) => setState((current) => ({ ...current, ...patch }));
  const choices = useMemo(() => categoryChoices(state, props), [state, props]);
  const splitOn = variant === "entry" && state.kind === "expense" && state.split;
  const share = savedAmount(state, variant);
  const canSave = canSaveEntry(state, variant);
  const save = () => canSave && onSave(entryFromForm(state, item, variant));
  const interval = Math.max(1, Number.parseInt(state.intervalText, 10) || 1);
  const summary =
    cadenceLabel({ cadence: state.cadence, interval, intervalUnit: state.unit }) +
    (state.end === "on" && state.endDate ? t("finance:form.endsOn", { date: shortDayLabel(state.endDate) }) : "") +
    (state.end === "after" ? t("finance:form.endsAfter", { count: Math.max(1, Number.parseInt(state.endCountText, 10) || 1) }) : "");
  return (
    <Sheet
      open
      variant="modal"
      onClose={onClose}
      kicker={t(item ? "finance:form.editItem" : "finance:form.newItem")}
      title={
        item
          ? state.name.trim() || t("finance:form.item")
          : t(state.kind === "income" ? "finance:form.addIncome" : "finance:form.addExpense")
      }
      footer={
        <SheetFooter
          isEditing={Boolean(item)}
          canSave={canSave}
          onCancel={onClose}
          onSave={save}
          onDelete={item && onDelete ? () => onDelete(item.id) : undefined}
          saveLabel={t(item ? "finance:form.saveChanges" : "finance:form.addItem")}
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
        <ChipRadios
          label={t("finance:form.kind")}
          value={state.kind}
          options={(["income", "expense"] as const).map((kind) => ({ value: kind, label: t(`finance:form.${kind}`) }))}
          onChange={(kind) => set({ kind, category: defaultCategory(kind, props.categoryOptions) })}
        />
        <Field label={t("finance:form.name")}>
          <TextInput
            value={state.name}
            onChange={(name) => set({ name })}
            placeholder={t(state.kind === "income" ? "finance:form.incomePlaceholder" : "finance:form.expensePlaceholder")}
            autoFocus
            testId="entry-name"
          />
        </Field>
        <Field label={t(splitOn ? "finance:form.totalAmount" : "finance:form.amount")}>
          <span className="finance-money-input">
            <span aria-hidden>{inputSymbol()}</span>
            <TextInput value={state.amountText} onChange={(amountText) => set({ amountText })} placeholder="0.00" testId="entry-amount" />
          </span>
        </Field>
        <Field label={t(state.kind === "income" ? "finance:form.source" : "finance:form.category")}>
          <span className="finance-row">
            <i className={classNames("finance-dot", `tone-bg-${categoryColor(props.categoryLooks ?? [], state.category)}`)} aria-hidden />
            {newCategory === null ? (
              <select
                className="input"
                value={state.category}
                data-testid="entry-category"
                onChange={(e) => (e.target.value === ADD_CATEGORY ? setNewCategory("") : set({ category: e.target.value }))}
              >
                {choices.map((name) => (
                  <option key={name} value={name}>
                    {categoryName(name)}
                  </option>
                ))}
                <option value={ADD_CATEGORY}>{t("finance:form.addCategory")}</option>
              </select>
            ) : (
              <TextInput
                value={newCategory}
                autoFocus
                placeholder={t("finance:form.newCategory")}
                onChange={(text) => {
                  setNewCategory(text);
                  set({ category: text.trim() || state.category });
                }}
              />
            )}
          </span>
        </Field>
        <Field label={t("finance:form.recurrence")}>
          <ChipRadios
            label={t("finance:form.recurrence")}
            value={state.cadence}
            options={(["once", "monthly", "yearly", "custom"] as const).map((cadence) => ({
              value: cadence,
              label: t(`finance:form.${cadence}`),
            }))}
            onChange={(cadence) => set({ cadence })}
          />
          <DateField
            value={state.firstDate}
            ariaLabel={t("finance:form.firstDate")}
            testId="entry-date"
            onChange={(firstDate) => firstDate && set({ firstDate })}
          />
        </Field>
        {state.cadence === "custom" && (
          <Field label={t("finance:form.every")}>
            <span className="finance-row">
              <TextInput value={state.intervalText} onChange={(intervalText) => set({ intervalText })} />
              <select
                className="input"
                aria-label={t("finance:form.unit")}
                value={state.unit}
                onChange={(e) => set({ unit: e.target.value as IntervalUnit })}
              >
                {UNITS.map((unit) => (
                  <option key={unit} value={unit}>
                    {t(`finance:form.units.${unit}`, { count: interval })}
                  </option>
                ))}
              </select>
            </span>
          </Field>
        )}
        {state.cadence !== "once" && (
          <Field label={t("finance:form.ends")} hint={summary}>
            <ChipRadios
              label={t("finance:form.ends")}
              value={state.end}
              options={[
                { value: "never" as const, label: t("finance:form.never") },
                { value: "on" as const, label: t("finance:form.onDate") },
                { value: "after" as const, label: t("finance:form.afterN") },
              ]}
              onChange={(end) => set({ end })}
            />
            {state.end === "on" && (
              <DateField
                value={state.endDate}
                ariaLabel={t("finance:form.endDate")}
                placeholder={t("finance:form.pickDate")}
                onChange={(endDate) => set({ endDate })}
              />
            )}
            {state.end === "after" && (
              <span className="finance-row">
                <TextInput value={state.endCountText} onChange={(endCountText) => set({ endCountText })} /> {t("finance:form.payments")}
              </span>
            )}
          </Field>
        )}
        {variant === "entry" && state.kind === "expense" && (
          <>
            {state.cadence !== "once" && (
              <div className="finance-toggle-row">
                <span>
                  <strong>{t("finance:form.variable")}</strong>
                  <small>{t("finance:form.variableHint")}</small>
                </span>
                <Toggle value={state.variable} onChange={(variable) => set({ variable })} ariaLabel={t("finance:form.variable")} />
              </div>
            )}
            <div className="finance-toggle-row">
              <span>
                <strong>{t("finance:form.split")}</strong>
                <small>{t("finance:form.splitHint")}</small>
              </span>
              <Toggle value={state.split} onChange={(split) => set({ split })} ariaLabel={t("finance:form.split")} />
            </div>
            {state.split && (
              <Field
                label={t("finance:form.splitBetween")}
                hint={share > 0 ? t("finance:form.share", { amount: formatMoney(share) }) : undefined}
              >
                <span className="finance-row">
                  <input
                    type="range"
                    min={2}
                    max={12}
                    step={1}
                    aria-label={t("finance:form.peopleLabel")}
                    value={state.people}
                    onChange={(e) => set({ people: Number(e.target.value) })}
                  />
                  <span>{t("finance:form.people", { count: state.people })}</span>
                </span>
              </Field>
            )}
          </>
        )}
        {variant === "whatif" && (
          <Field label={t("finance:form.note")}>
            <TextInput value={note} onChange={setNote} placeholder={t("finance:form.notePlaceholder")} />
          </Field>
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
      ? t("finance:form.estimate", {
          count: months,
          contribution: formatMoney(contribution, { decimals: 0 }),
          target: formatMoney(target, { decimals: 0 }),
          when: formatDate(`${addMonthsClamped(todayKey(), months).slice(0, 7)}-01`, { month: "long", year: "numeric" }),
        })
      : target > 0 && saved >= target
        ? t("finance:form.reached")
        : t("finance:form.noEstimate");
  return (
    <Sheet
      open
      variant="modal"
      onClose={onClose}
      kicker={t(goal ? "finance:form.editGoal" : "finance:form.newGoal")}
      title={goal ? state.name.trim() || t("finance:form.goal") : t("finance:form.addAGoal")}
      footer={
        <SheetFooter
          isEditing={Boolean(goal)}
          canSave={canSave}
          onCancel={onClose}
          onSave={save}
          onDelete={goal && onDelete ? () => onDelete(goal.id) : undefined}
          saveLabel={t(goal ? "finance:form.saveChanges" : "finance:form.goalAdd")}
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
        <Field label={t("finance:form.goalName")}>
          <TextInput
            value={state.name}
            onChange={(name) => set({ name })}
            placeholder={t("finance:form.goalPlaceholder")}
            autoFocus
            testId="goal-name"
          />
        </Field>
        <Field label={t("finance:form.target")}>
          <TextInput value={state.targetText} onChange={(targetText) => set({ targetText })} placeholder="0" testId="goal-target" />
        </Field>
        <Field label={t("finance:form.saved")}>
          <TextInput value={state.savedText} onChange={(savedText) => set({ savedText })} placeholder="0" testId="goal-saved" />
        </Field>
        <Field label={t("finance:form.contribution")} hint={t("finance:form.contributionHint")}>
          <TextInput
            value={state.contributionText}
            onChange={(contributionText) => set({ contributionText })}
            placeholder="0"
            testId="goal-contribution"
          />
        </Field>
        {variant === "whatif" && (
          <ChipRadios<typeof funding>
            label={t("finance:form.funding")}
            value={funding}
            options={[
              { value: "leftover", label: t("finance:form.fromLeftover") },
              { value: "fixed", label: t("finance:form.fixedTransfer") },
            ]}
            onChange={setFunding}
          />
        )}
        <ColorSwatches value={state.color} colors={GOAL_COLORS} onChange={(color) => set({ color })} />
        <p className="finance-muted" data-testid="goal-estimate">
          {estimate}
        </p>
        <button type="submit" hidden />
      </form>
    </Sheet>
  );
}
