// Finance categories: their looks (colour and icon), the list the settings show, and
// renaming or removing one across the items, transactions and looks.
import { defaultCategoryIcon, type Budget, type CategoryIcon, type FinanceDoc } from "./financeDoc";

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

/** The colours a finance category can take, in the order the picker shows them. */
export const FINANCE_COLORS = ["sage", "amber", "sky", "rose", "teal", "violet", "plum", "clay", "ink3"] as const;
export type FinanceColor = (typeof FINANCE_COLORS)[number];

const DEFAULT_COLOR_BY_NAME: Record<string, FinanceColor> = {
  bills: "amber",
  coffee: "ink3",
  "food delivery": "rose",
  groceries: "sage",
  health: "rose",
  home: "sky",
  income: "sage",
  leisure: "sky",
  subscriptions: "sky",
  transport: "amber",
};

export const defaultCategoryColor = (name: string): FinanceColor | undefined => DEFAULT_COLOR_BY_NAME[key(name)];

const isFinanceColor = (value: unknown): value is FinanceColor => (FINANCE_COLORS as readonly unknown[]).includes(value);

/** A category's colour: its stored look, else its default, else neutral. */
export function categoryColor(budgets: readonly Budget[], name: string): FinanceColor {
  const stored = budgets.find((budget) => key(budget.name) === key(name))?.color;
  return isFinanceColor(stored) ? stored : (defaultCategoryColor(name) ?? "ink3");
}

export function categoryIcon(budgets: readonly Budget[], name: string): CategoryIcon {
  return budgets.find((budget) => key(budget.name) === key(name))?.icon ?? defaultCategoryIcon(name);
}

export const BUILT_IN_CATEGORIES = {
  expense: ["Home", "Bills", "Subscriptions", "Transport", "Health", "Groceries", "Other"],
  income: ["Salary", "Freelance", "Investments", "Other"],
} as const;

const isBuiltIn = (name: string) => [...BUILT_IN_CATEGORIES.expense, ...BUILT_IN_CATEGORIES.income].some((b) => key(b) === key(name));

/** The key a built-in category's name is translated by ("home" for "Home"); null for a name of the user's own. */
export const builtInCategoryKey = (name: string): string | null => (isBuiltIn(name) ? key(name) : null);

export interface CategoryInfo {
  name: string;
  budget: number;
  color: FinanceColor;
  icon: CategoryIcon;
  custom: boolean;
  builtIn: boolean;
  used: number;
}

/** The categories the settings list: stored looks, built-in names and the items' own, hidden ones left out unless still used. */
export function categoryList(doc: Pick<FinanceDoc, "budgets" | "entries" | "settings">): CategoryInfo[] {
  const hidden = new Set(doc.settings.hiddenCategories);
  const used = (name: string) => doc.entries.filter((entry) => key(entry.category) === key(name)).length;
  const seen = new Set<string>();
  const names = [
    ...doc.budgets.map((budget) => budget.name),
    ...BUILT_IN_CATEGORIES.expense,
    ...BUILT_IN_CATEGORIES.income,
    ...doc.entries.map((entry) => entry.category),
  ].filter((name) => {
    const id = key(name);
    if (!id || seen.has(id) || (hidden.has(id) && used(name) === 0)) return false;
    seen.add(id);
    return true;
  });
  const compare = new Intl.Collator().compare;
  return names
    .map((name) => {
      const record = doc.budgets.find((budget) => key(budget.name) === key(name));
      return {
        name: name.trim(),
        budget: record?.budget ?? 0,
        color: categoryColor(doc.budgets, name),
        icon: categoryIcon(doc.budgets, name),
        custom: Boolean(record),
        builtIn: isBuiltIn(name),
        used: used(name),
      };
    })
    .sort((a, b) => compare(a.name, b.name));
}

/** A new category's look, replacing any record of the same name, and the name no longer hidden. */
export function addCategory(doc: FinanceDoc, name: string): FinanceDoc {
  const trimmed = name.trim();
  if (!trimmed) return doc;
  const look: Budget = { name: trimmed, budget: 0, color: defaultCategoryColor(trimmed) ?? "sage", icon: defaultCategoryIcon(trimmed) };
  return {
    ...doc,
    budgets: [...doc.budgets.filter((budget) => key(budget.name) !== key(trimmed)), look],
    settings: { ...doc.settings, hiddenCategories: doc.settings.hiddenCategories.filter((hiddenName) => hiddenName !== key(trimmed)) },
  };
}
