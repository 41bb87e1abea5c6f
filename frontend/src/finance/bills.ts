// Bills: the one-off expenses of the finance document, as the day views list them.
import { addDayCount } from "./dates";
import type { FinanceEntry } from "./financeDoc";

export const isBill = (entry: FinanceEntry) => entry.cadence === "once" && entry.kind !== "income";

/** Bills due from `today` through `days` days later, soonest first. */
export function billsDueWithin(entries: readonly FinanceEntry[], today: string, days: number): FinanceEntry[] {
  const last = addDayCount(today, days);
  return entries
    .filter((entry) => isBill(entry) && entry.nextCharge >= today && entry.nextCharge <= last)
    .sort((a, b) => a.nextCharge.localeCompare(b.nextCharge));
}
