// The Settings tab: balance readings that anchor the forecast, the reserve, and the
// finance categories with their names, colours and icons.
import { categoryName } from "./categoryName";
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { classNames } from "../../widgets/classNames";
import { RadioGroup } from "../../widgets/RadioGroup";
import { anchorBalance, withReading } from "../balances";
import { addCategory, categoryList, FINANCE_COLORS, removeCategory, renameCategory, type CategoryInfo } from "../categories";
import { shortDayLabel, todayKey } from "../dates";
import { CATEGORY_ICONS, financeId } from "../financeDoc";
import { useFinance } from "../financeStore";
import { currencySymbol, formatMoney } from "../money";
import { CategoryBadge } from "./CategoryBadge";
import { ColorSwatches } from "./ChipRadios";
import { DateField } from "./DateField";
import { CategoryIcon } from "../../widgets/icons";
import { Field } from "../../widgets/forms";

export function SettingsTab() {
  return (
    <div className="finance-dashboard">
      <BalanceReadings />
      <ReserveSetting />
      <CategoriesSection />
    </div>
  );
}

function BalanceReadings() {
  const { settings, updateSettings } = useFinance();
  const [date, setDate] = useState(todayKey());
  const [amount, setAmount] = useState("");
  const [unfolded, setUnfolded] = useState(false);
  const value = amount.trim() === "" ? Number.NaN : Number(amount);
  const canAdd = Number.isFinite(value) && date !== "";
  const addReading = () => {
    if (!canAdd) return;
    updateSettings({ balanceCheckpoints: withReading(settings.balanceCheckpoints, date, value, financeId("bcp")) });
    setAmount("");
    setDate(todayKey());
  };
  const newestFirst = [...settings.balanceCheckpoints].reverse();
  const current = anchorBalance(settings).checkpointId;
  const folded = newestFirst.filter((c) => c.id === current).slice(0, 1);
  const shown = unfolded ? newestFirst : folded.length > 0 ? folded : newestFirst.slice(0, 1);
  return (
    <section className="finance-card">
      <h2>{t("finance:settings.balance")}</h2>
      <span className="finance-muted">{t("finance:settings.balanceByline")}</span>
      <form
        className="finance-row"
        onSubmit={(event) => {
          event.preventDefault();
          addReading();
        }}
      >
        <Field label={t("finance:settings.asOf")}>
          <DateField value={date} ariaLabel={t("finance:settings.asOf")} onChange={(next) => next && setDate(next)} />
        </Field>
        <Field label={t("finance:settings.balanceAmount", { symbol: currencySymbol().trim() })}>
          <input
            className="input"
            type="number"
            step={0.01}
            placeholder="0.00"
            value={amount}
            data-testid="reading-amount"
            onChange={(e) => setAmount(e.target.value)}
          />
        </Field>
        <button type="submit" className="button button--primary" disabled={!canAdd}>
          {t("finance:settings.add")}
        </button>
      </form>
      <small className="finance-muted">{t("finance:settings.anchorNote")}</small>
      {newestFirst.length === 0 && <p className="finance-muted">{t("finance:settings.noReading")}</p>}
      {shown.map((checkpoint) => (
        <div key={checkpoint.id} className="finance-row finance-row--spread" data-testid="finance-reading">
          <span>
            <strong>{formatMoney(checkpoint.amount)}</strong>{" "}
            <small className="finance-muted">{t("finance:settings.readingAsOf", { date: shortDayLabel(checkpoint.date) })}</small>{" "}
            {checkpoint.id === current && <span className="finance-chip">{t("finance:settings.current")}</span>}
          </span>
          <button
            type="button"
            className="finance-chip"
            aria-label={t("finance:settings.deleteReading", { date: shortDayLabel(checkpoint.date) })}
            onClick={() => updateSettings({ balanceCheckpoints: settings.balanceCheckpoints.filter((c) => c.id !== checkpoint.id) })}
          >
            {t("finance:settings.delete")}
          </button>
        </div>
      ))}
      {newestFirst.length > 1 && (
        <button type="button" className="link-button finance-muted" onClick={() => setUnfolded(!unfolded)}>
          {unfolded ? t("finance:settings.showLess") : t("finance:settings.showMore", { count: newestFirst.length - shown.length })}
        </button>
      )}
    </section>
  );
}

function ReserveSetting() {
  const { settings, updateSettings } = useFinance();
  const [text, setText] = useState(String(settings.reservePercent));
  const value = text.trim() === "" ? Number.NaN : Number(text);
  const canSave = Number.isFinite(value) && value >= 0 && value <= 100 && value !== settings.reservePercent;
  return (
    <section className="finance-card">
      <h2>{t("finance:settings.reserve")}</h2>
      <span className="finance-muted">{t("finance:settings.reserveByline")}</span>
      <form
        className="finance-row"
        onSubmit={(event) => {
          event.preventDefault();
          if (canSave) updateSettings({ reservePercent: value });
        }}
      >
        <Field label={t("finance:settings.reservePercent")}>
          <input className="input" type="number" min={0} step={1} placeholder="25" value={text} onChange={(e) => setText(e.target.value)} />
        </Field>
        <button type="submit" className="button button--primary" disabled={!canSave}>
          {t("finance:settings.save")}
        </button>
      </form>
    </section>
  );
}

const sameName = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

function CategoriesSection() {
  const finance = useFinance();
  const [open, setOpen] = useState<string | null>(null);
  const [newName, setNewName] = useState("");
  const categories = categoryList(finance);
  const exists = newName.trim() !== "" && categories.some((c) => sameName(c.name, newName));
  const add = () => {
    if (!newName.trim() || exists) return;
    finance.replaceAll(addCategory(finance, newName));
    setOpen(newName.trim());
    setNewName("");
  };
  return (
    <section className="finance-card" data-testid="finance-categories">
      <h2>{t("finance:categories.title")}</h2>
      <span className="finance-muted">{t("finance:categories.byline")}</span>
      <form
        className="finance-row"
        onSubmit={(event) => {
          event.preventDefault();
          add();
        }}
      >
        <Field label={t("finance:categories.newName")}>
          <input
            className="input"
            placeholder={t("finance:categories.newPlaceholder")}
            value={newName}
            data-testid="category-new"
            onChange={(e) => setNewName(e.target.value)}
          />
          {exists && <span className="field__hint field__hint--warn">{t("finance:categories.exists")}</span>}
        </Field>
        <button type="submit" className="button button--ghost" disabled={!newName.trim() || exists}>
          {t("finance:categories.add")}
        </button>
      </form>
      {categories.map((category) => (
        <CategoryRow
          key={category.name}
          category={category}
          others={categories}
          open={open !== null && sameName(open, category.name)}
          onToggle={() => setOpen(open !== null && sameName(open, category.name) ? null : category.name)}
          onRenamed={(name) => setOpen(name)}
        />
      ))}
    </section>
  );
}

function CategoryRow(props: {
  category: CategoryInfo;
  others: readonly CategoryInfo[];
  open: boolean;
  onToggle(): void;
  onRenamed(name: string): void;
}) {
  const { category, others, open, onToggle, onRenamed } = props;
  const finance = useFinance();
  const [text, setText] = useState(category.name);
  const trimmed = text.trim();
  const taken = others.some((other) => other.name !== category.name && sameName(other.name, trimmed));
  const canRename = trimmed !== "" && trimmed !== category.name && !taken;
  const rename = () => {
    if (!canRename) return;
    finance.replaceAll(renameCategory(finance, category.name, trimmed));
    onRenamed(trimmed);
  };
  const saveLook = (look: Partial<Pick<CategoryInfo, "color" | "icon">>) =>
    finance.upsertBudget({
      name: finance.budgets.find((b) => sameName(b.name, category.name))?.name ?? category.name,
      budget: category.budget,
      color: look.color ?? category.color,
      icon: look.icon ?? category.icon,
    });
  return (
    <div className="finance-category-row" data-testid="finance-category">
      <div className="finance-row finance-row--spread">
        <span className="finance-row">
          <CategoryBadge looks={finance.budgets} name={category.name} />
          <span>
            {categoryName(category.name)}{" "}
            <small className="finance-muted">
              {category.builtIn && `${t("finance:categories.builtIn")} · `}
              {t("finance:categories.items", { count: category.used })}
            </small>
          </span>
        </span>
        <span className="finance-row">
          <button
            type="button"
            className={classNames("finance-chip", open && "is-active")}
            aria-expanded={open}
            aria-label={`${t(open ? "finance:categories.done" : "finance:categories.edit")}: ${categoryName(category.name)}`}
            title={t(open ? "finance:categories.done" : "finance:categories.edit")}
            onClick={() => {
              setText(category.name);
              onToggle();
            }}
          >
            ✎
          </button>
          {category.custom && (category.builtIn || category.used > 0) && (
            <button
              type="button"
              className="finance-chip"
              aria-label={`${t("finance:categories.reset")}: ${categoryName(category.name)}`}
              title={t("finance:categories.reset")}
              onClick={() => finance.budgets.filter((b) => sameName(b.name, category.name)).forEach((b) => finance.removeBudget(b.name))}
            >
              ↺
            </button>
          )}
          <button
            type="button"
            className="finance-chip"
            aria-label={`${t("finance:categories.remove")}: ${categoryName(category.name)}`}
            title={t("finance:categories.remove")}
            onClick={() => finance.replaceAll(removeCategory(finance, category.name))}
          >
            ×
          </button>
        </span>
      </div>
      {open && (
        <div className="finance-category-editor">
          <form
            className="finance-row"
            onSubmit={(event) => {
              event.preventDefault();
              rename();
            }}
          >
            <Field label={t("finance:categories.name")}>
              <input className="input" autoFocus value={text} data-testid="category-rename" onChange={(e) => setText(e.target.value)} />
              {taken && <span className="field__hint field__hint--warn">{t("finance:categories.taken")}</span>}
            </Field>
            <button type="submit" className="finance-chip" disabled={!canRename}>
              {t("finance:categories.rename")}
            </button>
          </form>
          <span className="field__label">{t("finance:categories.color")}</span>
          <ColorSwatches value={category.color} colors={FINANCE_COLORS} onChange={(color) => saveLook({ color })} />
          <span className="field__label">{t("finance:categories.icon")}</span>
          <RadioGroup
            className="finance-row"
            label={t("finance:categories.icon")}
            options={CATEGORY_ICONS}
            value={category.icon}
            onChange={(icon) => saveLook({ icon })}
            optionClass={`finance-icon-choice fc--${category.color}`}
            nameOf={(icon) => t(`finance:categories.icons.${icon}`)}
            titled
          >
            {(icon) => <CategoryIcon icon={icon} size={15} />}
          </RadioGroup>
        </div>
      )}
    </div>
  );
}
