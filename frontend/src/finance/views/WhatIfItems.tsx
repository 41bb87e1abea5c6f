// The what-if item list: filter pills, a search, and the items grouped by category.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { PillTabs } from "../../widgets/PillTabs";
import { classNames } from "../../widgets/classNames";
import { categoryColor } from "../categories";
import { shortDayLabel } from "../dates";
import type { Budget, FinanceEntry } from "../financeDoc";
import { formatMoney } from "../money";
import { cadenceLabel, entryKind } from "../recurrence";
import { itemGroups, type ItemFilter } from "../scenario";

const FILTERS: ItemFilter[] = ["all", "income", "expense", "paused"];
const money0 = (value: number, sign = false) => formatMoney(value, { decimals: 0, sign });

interface Props {
  entries: readonly FinanceEntry[];
  looks: readonly Budget[];
  onAdd(): void;
  onEdit(entry: FinanceEntry): void;
  onTogglePause(entry: FinanceEntry): void;
  onRemove(entry: FinanceEntry): void;
  onFocus(entry: FinanceEntry): void;
  onCompare(): void;
}

export function WhatIfItems({ entries, looks, onAdd, onEdit, onTogglePause, onRemove, onFocus, onCompare }: Props) {
  const [filter, setFilter] = useState<ItemFilter>("all");
  const [search, setSearch] = useState("");
  const [unfolded, setUnfolded] = useState<ReadonlySet<string>>(new Set());
  const [highlighted, setHighlighted] = useState<string | null>(null);
  const groups = itemGroups(entries, filter, search);
  const shown = groups.reduce((count, group) => count + group.items.length, 0);
  const searching = search.trim() !== "";
  const filtered = filter !== "all" || searching;
  const toggle = (key: string) =>
    setUnfolded((current) => {
      const next = new Set(current);
      if (!next.delete(key)) next.add(key);
      return next;
    });
  return (
    <section className="finance-card whatif__items" data-testid="whatif-items">
      <div className="finance-card__head">
        <div>
          <h2>{t("finance:whatif.items")}</h2>
          <small className="finance-muted">
            {filtered
              ? t("finance:whatif.shownOf", { shown, count: entries.length })
              : t("finance:whatif.itemCount", { count: entries.length })}
          </small>
        </div>
        <button type="button" className="finance-chip" onClick={onAdd}>
          {t("finance:whatif.add")}
        </button>
      </div>
      <PillTabs
        value={filter}
        onChange={setFilter}
        ariaLabel={t("finance:whatif.filterLabel")}
        options={FILTERS.map((value) => ({ value, label: t(`finance:whatif.filters.${value}`) }))}
      />
      <input
        className="input"
        placeholder={t("finance:whatif.searchItems")}
        aria-label={t("finance:whatif.searchItems")}
        value={search}
        data-testid="whatif-search"
        onChange={(e) => setSearch(e.target.value)}
      />
      {shown === 0 && (
        <p className="finance-muted">{searching ? t("finance:whatif.noMatch", { search: search.trim() }) : t("finance:whatif.noItems")}</p>
      )}
      {groups.map((group) => {
        const open = searching || unfolded.has(group.key);
        const label =
          group.key === "INCOME" ? t("finance:whatif.groupIncome") : group.key === "OTHER" ? t("finance:whatif.groupOther") : group.key;
        return (
          <div key={group.key} className="whatif__group">
            <button
              type="button"
              className="whatif__group-head"
              aria-expanded={open}
              data-testid="whatif-group"
              onClick={() => toggle(group.key)}
            >
              <i className={classNames("whatif__square", `tone-bg-${categoryColor(looks, group.category)}`)} aria-hidden />
              <strong>{label}</strong>
              <small className="finance-muted">{group.items.length}</small>
              <span className="whatif__subtotal">{money0(group.subtotal, true)}</span>
            </button>
            {open &&
              group.items.map((entry) => (
                <div
                  key={entry.id}
                  className={classNames("whatif__item", highlighted === entry.id && "is-highlighted")}
                  data-testid="whatif-item"
                >
                  <button
                    type="button"
                    className="link-button"
                    onClick={() => {
                      setHighlighted(entry.id);
                      onFocus(entry);
                    }}
                  >
                    {entry.merchant} {entry.paused && <span className="finance-chip">{t("finance:whatif.paused")}</span>}
                    <small className="finance-muted">
                      {" "}
                      {cadenceLabel(entry)} · {shortDayLabel(entry.nextCharge)}
                    </small>
                  </button>
                  <span>{money0(entryKind(entry) === "income" ? entry.amount : -entry.amount, true)}</span>
                  <span className="whatif__item-actions">
                    <button type="button" className="finance-chip" onClick={() => onEdit(entry)}>
                      {t("finance:whatif.edit")}
                    </button>
                    <button
                      type="button"
                      className="finance-chip"
                      aria-label={t(entry.paused ? "finance:whatif.resumeOf" : "finance:whatif.pauseOf", { name: entry.merchant })}
                      onClick={() => onTogglePause(entry)}
                    >
                      {t(entry.paused ? "finance:whatif.resume" : "finance:whatif.pause")}
                    </button>
                    <button
                      type="button"
                      className="finance-chip"
                      aria-label={t("finance:whatif.removeOf", { name: entry.merchant })}
                      onClick={() => onRemove(entry)}
                    >
                      {t("finance:whatif.remove")}
                    </button>
                  </span>
                </div>
              ))}
          </div>
        );
      })}
      <button type="button" className="button button--primary" onClick={onCompare}>
        {t("finance:whatif.compare")}
      </button>
    </section>
  );
}
