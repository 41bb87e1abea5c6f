// What the item and goal forms start from and the records they save.
import { roundCents } from "../amounts/cents";
import { addMonthsClamped, todayKey } from "./dates";
import { financeId, type Cadence, type FinanceEntry, type GoalColor, type IntervalUnit, type SavingsGoal } from "./financeDoc";
import { parseAmount } from "./money";

export type FormVariant = "entry" | "whatif";
export type EndChoice = "never" | "on" | "after";

export interface EntryFormState {
  kind: "income" | "expense";
  name: string;
  amountText: string;
  category: string;
  cadence: Exclude<Cadence, "weekly">;
  intervalText: string;
  unit: IntervalUnit;
  firstDate: string;
  end: EndChoice;
  endDate: string;
  endCountText: string;
  variable: boolean;
  split: boolean;
  people: number;
}

export const defaultCategory = (kind: "income" | "expense", options: readonly string[]) =>
  kind === "income" ? "Salary" : (options[0] ?? "Home");
const boundPeople = (n: number) => Math.min(12, Math.max(2, Math.round(n)));
const leadingInteger = (text: string) => Number.parseInt(text.trim(), 10);

export function entryFormState(
  item: FinanceEntry | null,
  {
    variant,
    prefillDate,
    categoryOptions = [],
    participants,
  }: { variant: FormVariant; prefillDate?: string; categoryOptions?: readonly string[]; participants?: number },
  now: Date | number = Date.now(),
): EntryFormState {
  const kind = item?.kind === "income" ? "income" : "expense";
  const shownAmount = variant === "entry" && item?.split ? item.split.totalAmount : item?.amount;
  const end = item?.recurrenceEnd;
  return {
    kind,
    name: item?.merchant ?? "",
    amountText: item ? String(shownAmount ?? "") : "",
    category: item?.category ?? defaultCategory(kind, categoryOptions),
    cadence: !item ? "once" : item.cadence === "weekly" ? "custom" : (item.cadence as EntryFormState["cadence"]),
    intervalText: String(item?.interval ?? 1),
    unit: item?.intervalUnit ?? "week",
    firstDate: item?.nextCharge ?? prefillDate ?? todayKey(now),
    end: end?.kind ?? "never",
    endDate: end?.kind === "on" ? end.date : "",
    endCountText: String(end?.kind === "after" ? end.count : 12),
    variable: Boolean(item?.variable),
    split: item ? Boolean(item.split) : (participants ?? 0) > 1,
    people: boundPeople(item?.split?.people ?? participants ?? 2),
  };
}

/** The amount the item saves: with a split, the user's share of the total, to the cent. */
export function savedAmount(state: EntryFormState, variant: FormVariant): number {
  const parsed = parseAmount(state.amountText);
  if (variant === "entry" && state.kind === "expense" && state.split) return roundCents(parsed / state.people);
  return parsed;
}

export const canSaveEntry = (state: EntryFormState, variant: FormVariant) => state.name.trim() !== "" && savedAmount(state, variant) > 0;

export function entryFromForm(state: EntryFormState, item: FinanceEntry | null, variant: FormVariant): FinanceEntry {
  const saved: FinanceEntry = {
    ...(item ?? { id: financeId("s"), merchant: "", amount: 0, cadence: "once", nextCharge: "", category: "" }),
    merchant: state.name.trim(),
    amount: variant === "entry" ? savedAmount(state, variant) : parseAmount(state.amountText),
    cadence: state.cadence,
    nextCharge: state.firstDate,
    category: state.category,
    kind: state.kind,
  };
  delete saved.interval;
  delete saved.intervalUnit;
  delete saved.recurrenceEnd;
  if (state.cadence === "custom") {
    const interval = leadingInteger(state.intervalText);
    saved.interval = Math.max(1, Number.isFinite(interval) ? interval : 1);
    saved.intervalUnit = state.unit;
  }
  if (state.cadence !== "once" && state.end === "on" && state.endDate) saved.recurrenceEnd = { kind: "on", date: state.endDate };
  if (state.cadence !== "once" && state.end === "after") {
    const count = leadingInteger(state.endCountText);
    saved.recurrenceEnd = { kind: "after", count: Math.max(1, Number.isFinite(count) ? count : 1) };
  }
  if (variant === "entry") {
    const variable = state.variable && state.kind === "expense" && state.cadence !== "once";
    delete saved.variable;
    delete saved.currentMonthActual;
    delete saved.split;
    if (item?.paused !== undefined) saved.paused = item.paused;
    if (variable) {
      saved.variable = true;
      if (item?.currentMonthActual) saved.currentMonthActual = item.currentMonthActual;
    }
    if (state.split && state.kind === "expense")
      saved.split = { totalAmount: parseAmount(state.amountText), people: state.people, myShares: 1 };
  }
  return saved;
}

export interface GoalFormState {
  name: string;
  targetText: string;
  savedText: string;
  contributionText: string;
  color: GoalColor;
}

export const goalFormState = (goal: SavingsGoal | null): GoalFormState => ({
  name: goal?.name ?? "",
  targetText: goal ? String(goal.target) : "",
  savedText: goal ? String(goal.current) : "",
  contributionText: goal ? String(goal.monthlyContribution) : "",
  color: goal?.color ?? "sage",
});

/** Months until the goal is reached at its contribution, 0 when that cannot be said. */
export function monthsToGoal(state: GoalFormState): number {
  const [target, saved, contribution] = [parseAmount(state.targetText), parseAmount(state.savedText), parseAmount(state.contributionText)];
  return contribution > 0 && target > saved ? Math.ceil((target - saved) / contribution) : 0;
}

export function goalFromForm(state: GoalFormState, goal: SavingsGoal | null, now: Date | number = Date.now()): SavingsGoal {
  const months = monthsToGoal(state);
  return {
    id: goal?.id ?? financeId("g"),
    name: state.name.trim(),
    target: parseAmount(state.targetText),
    current: parseAmount(state.savedText),
    monthlyContribution: parseAmount(state.contributionText),
    targetDate: months > 0 ? addMonthsClamped(todayKey(now), months) : (goal?.targetDate ?? todayKey(now)),
    color: state.color,
  };
}
