// Finance categories: renaming and removing one across the items, transactions and looks.
import { defaultCategoryIcon, type FinanceDoc } from "./financeDoc";

const key = (name: string) => name.trim().toLowerCase();

export function renameCategory(doc: FinanceDoc, from: string, to: string): FinanceDoc {
  const target = to.trim();
  if (!target || target === from) return doc;
  const moved = <T extends { category: string }>(record: T): T =>
    key(record.category) === key(from) ? { ...record, category: target } : record;
  const old = doc.budgets.find((budget) => key(budget.name) === key(from));
  const others = doc.budgets.filter((budget) => key(budget.name) !== key(from) && key(budget.name) !== key(target));
  const hidden = doc.settings.hiddenCategories.filter((name) => name !== key(target));
  if (key(from) !== key(target) && !hidden.includes(key(from))) hidden.push(key(from));
  return {
    ...doc,
    entries: doc.entries.map(moved),
    transactions: doc.transactions.map(moved),
    budgets: [
      ...others,
      { name: target, budget: old?.budget ?? 0, color: old?.color ?? "sage", icon: old?.icon ?? defaultCategoryIcon(target) },
    ],
    settings: { ...doc.settings, hiddenCategories: hidden },
  };
}

export function removeCategory(doc: FinanceDoc, name: string): FinanceDoc {
  const cleared = <T extends { category: string }>(record: T): T =>
    key(record.category) === key(name) ? { ...record, category: "" } : record;
  const hidden = doc.settings.hiddenCategories.includes(key(name))
    ? doc.settings.hiddenCategories
    : [...doc.settings.hiddenCategories, key(name)];
  return {
    ...doc,
    entries: doc.entries.map(cleared),
    transactions: doc.transactions.map(cleared),
    budgets: doc.budgets.filter((budget) => key(budget.name) !== key(name)),
    settings: { ...doc.settings, hiddenCategories: hidden },
  };
}
