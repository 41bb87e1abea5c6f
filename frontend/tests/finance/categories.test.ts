import { describe, expect, it } from "vitest";
import { removeCategory, renameCategory } from "../../src/finance/categories";
import { emptyFinance, type FinanceDoc, type FinanceEntry } from "../../src/finance/financeDoc";

const item = (id: string, category: string): FinanceEntry => ({
  id,
  merchant: id,
  amount: 10,
  cadence: "monthly",
  nextCharge: "2025-03-01",
  category,
});
const doc = (): FinanceDoc => ({
  ...emptyFinance(),
  entries: [item("apples", "Groceries"), item("pills", "health"), item("vet", "Health")],
  budgets: [{ name: "Groceries", budget: 0, color: "amber", icon: "leaf" }],
});

describe("categories", () => {
  it("renames Groceries to Food: items move, the look stays, the old name is hidden", () => {
    const renamed = renameCategory(doc(), "Groceries", " Food ");
    expect(renamed.entries[0].category).toBe("Food");
    expect(renamed.budgets).toEqual([{ name: "Food", budget: 0, color: "amber", icon: "leaf" }]);
    expect(renamed.settings.hiddenCategories).toEqual(["groceries"]);
    expect(renameCategory(doc(), "Groceries", "  ")).toEqual(doc());
  });

  it("removes Health from every item that uses it, in any case, and hides it", () => {
    const removed = removeCategory(doc(), "Health");
    expect(removed.entries.map((e) => e.category)).toEqual(["Groceries", "", ""]);
    expect(removed.settings.hiddenCategories).toEqual(["health"]);
  });
});
