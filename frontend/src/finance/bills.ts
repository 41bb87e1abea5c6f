// Bills: the one-off expenses of the finance document, as the day views list them, and the
// money figures of the Today board.
import { addDayCount, monthKey } from "./dates";
import type { FinanceEntry } from "./financeDoc";
import { entryKind, monthAmount } from "./recurrence";

export const isBill = (entry: FinanceEntry) => entry.cadence === "once" && entry.kind !== "income";

/** Bills due from `today` through `days` days later, soonest first. */
export function billsDueWithin(entries: readonly FinanceEntry[], today: string, days: number): FinanceEntry[] {
  const last = addDayCount(today, days);
  return entries
    .filter((entry) => isBill(entry) && entry.nextCharge >= today && entry.nextCharge <= last)
    .sort((a, b) => a.nextCharge.localeCompare(b.nextCharge));
}

/** What the Today board says about money: this week's bills, the monthly outgoings and today's burn rate. */
export function todayMoney(entries: readonly FinanceEntry[], today: string, month = monthKey(today)) {
  const billsThisWeek = billsDueWithin(entries, today, 7);
  const monthSubsTotal = entries
    .filter((entry) => !entry.paused && entryKind(entry) === "expense")
    .reduce((total, entry) => total + monthAmount(entry, month), 0);
  const biggestUpcoming30d =
    billsDueWithin(entries, today, 30).reduce<FinanceEntry | null>((big, bill) => (!big || bill.amount > big.amount ? bill : big), null) ??
    null;
  const dueToday = billsThisWeek.filter((bill) => bill.nextCharge === today).reduce((total, bill) => total + bill.amount, 0);
  return { billsThisWeek, monthSubsTotal, biggestUpcoming30d, burnRate: dueToday > 0 ? dueToday : monthSubsTotal / 30 };
}
