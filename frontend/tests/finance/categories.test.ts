import { describe, expect, it } from "vitest";
import { addCategory, categoryColor, categoryList, removeCategory, renameCategory } from "../../src/finance/categories";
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

describe("category looks and the settings list", () => {
  it("lists stored, built-in and used names once, leaving out hidden ones nothing uses", () => {
    const base = doc();
    base.settings.hiddenCategories = ["bills", "health"];
    const list = categoryList(base);
    const names = list.map((c) => c.name);
    expect(names).not.toContain("Bills");
    expect(names.filter((n) => n.toLowerCase() === "health")).toEqual(["Health"]);
    expect(list.find((c) => c.name === "Health")).toMatchObject({ builtIn: true, custom: false, used: 2, color: "rose", icon: "heart" });
    expect(list.find((c) => c.name === "Groceries")).toMatchObject({ custom: true, color: "amber", icon: "leaf" });
  });

  it("draws a category in its stored colour, else its default, else neutral", () => {
    const looks = [{ name: "Rent", budget: 0, color: "violet", icon: "home" as const }];
    expect([categoryColor(looks, " rent"), categoryColor(looks, "Bills"), categoryColor(looks, "Cinema")]).toEqual([
      "violet",
      "amber",
      "ink3",
    ]);
  });

  it("adds a category with its default look, replacing a record of the same name and showing a hidden name again", () => {
    const base = doc();
    base.settings.hiddenCategories = ["groceries"];
    const added = addCategory(base, " groceries ");
    expect(added.budgets).toEqual([{ name: "groceries", budget: 0, color: "sage", icon: "cart" }]);
    expect(added.settings.hiddenCategories).toEqual([]);
  });
});
