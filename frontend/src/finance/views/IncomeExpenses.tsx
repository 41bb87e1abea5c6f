// The Income & Expenses tab: the dated rows of every item over a period of this year,
// with type, search, category, period and sort filters and a choice of columns.
import { categoryName } from "./categoryName";
import { useMemo, useRef, useState } from "react";
import { formatDate, formatPercent } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { MoveToFolderDialog } from "../../folders/MoveToFolderDialog";
import { PillTabs } from "../../widgets/PillTabs";
import { classNames } from "../../widgets/classNames";
import { useContextMenu } from "../../widgets/ContextMenu";
import { PopoverDialog } from "../../widgets/PopoverDialog";
import { monthlyModel } from "../balances";
import { categoryColor } from "../categories";
import { shortDayLabel, todayKey } from "../dates";
import type { Budget, FinanceEntry } from "../financeDoc";
import { useFinance } from "../financeStore";
import {
  activeFilterCount,
  categoryChips,
  COLUMNS,
  columnsCell,
  defaultFilters,
  netOf,
  SORT_CHOICES,
  sortAfterHeaderClick,
  tableRows,
  type Columns,
  type TableFilters,
  type TableRow,
} from "../incomeExpenses";
import { formatMoney } from "../money";
import { cadenceLabel, entryKind } from "../recurrence";
import { CategoryBadge } from "./CategoryBadge";
import { ChipRadios } from "./ChipRadios";

const MONTHS = Array.from({ length: 12 }, (_, i) => i + 1);
const monthName = (month: number) => formatDate(`2024-${String(month).padStart(2, "0")}-01`, { month: "short" });

export function IncomeExpenses({ onAdd, onOpen }: { onAdd(): void; onOpen(entry: FinanceEntry): void }) {
  const { entries, goals, settings, budgets } = useFinance();
  const [filters, setFilters] = useState<TableFilters>(() => defaultFilters());
  const [columns, setColumns] = useState<Columns>(() => columnsCell.read());
  const [moving, setMoving] = useState<FinanceEntry | null>(null);
  const income = useMemo(() => monthlyModel(entries, goals, settings).monthlyIncome, [entries, goals, settings]);
  const { rows, capped } = useMemo(() => tableRows(entries, filters), [entries, filters]);
  if (entries.length === 0) {
    return (
      <div className="finance-card finance-empty">
        <small className="finance-muted">{t("finance:io.emptyEyebrow")}</small>
        <h2>{t("finance:io.emptyTitle")}</h2>
        <p className="finance-muted">{t("finance:io.emptyBody")}</p>
        <button type="button" className="button button--primary" onClick={onAdd}>
          {t("finance:io.emptyAdd")}
        </button>
      </div>
    );
  }
  const change = (patch: Partial<TableFilters>) => setFilters((current) => ({ ...current, ...patch }));
  const itemsWithRows = new Set(rows.map((row) => row.item.id)).size;
  const net = netOf(rows);
  const sortMark = (column: "name" | "date" | "amount") =>
    filters.sort.startsWith(column) ? (filters.sort.endsWith("asc") ? " ↑" : " ↓") : "";
  const head = (column: "name" | "date" | "amount", label: string) => (
    <th aria-sort={filters.sort.startsWith(column) ? (filters.sort.endsWith("asc") ? "ascending" : "descending") : undefined}>
      <button type="button" className="link-button" onClick={() => change({ sort: sortAfterHeaderClick(filters.sort, column) })}>
        {label}
        {sortMark(column)}
      </button>
    </th>
  );
  return (
    <section className="finance-card" data-testid="finance-io">
      <div className="finance-io__controls">
        <PillTabs
          value={filters.type}
          onChange={(type) => change({ type })}
          ariaLabel={t("finance:io.type")}
          options={[
            { value: "all", label: t("finance:io.all") },
            { value: "income", label: t("finance:io.income") },
            { value: "expense", label: t("finance:io.expenses") },
          ]}
        />
        <input
          className="input"
          placeholder={t("finance:io.search")}
          aria-label={t("finance:io.search")}
          value={filters.search}
          onChange={(e) => change({ search: e.target.value })}
        />
        <FilterPanel
          items={entries}
          filters={filters}
          columns={columns}
          onFilters={change}
          onColumns={(next) => {
            setColumns(next);
            columnsCell.write(next);
          }}
        />
      </div>
      {rows.length === 0 ? (
        <div className="finance-empty" data-testid="finance-items">
          <strong>{t("finance:io.noRows")}</strong>
          <p className="finance-muted">{t("finance:io.noRowsHint")}</p>
        </div>
      ) : (
        <table className="finance-table" data-testid="finance-items">
          <thead>
            <tr>
              {head("name", t("finance:io.name"))}
              {columns.category && <th>{t("finance:io.columns.category")}</th>}
              {columns.type && <th>{t("finance:io.columns.type")}</th>}
              {columns.date && head("date", t("finance:io.columns.date"))}
              {columns.amount && head("amount", t("finance:io.columns.amount"))}
              {columns.percent && <th>{t("finance:io.columns.percent")}</th>}
              {columns.status && <th>{t("finance:io.columns.status")}</th>}
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <ItemRow
                key={row.key}
                row={row}
                columns={columns}
                looks={budgets}
                income={income}
                onOpen={() => onOpen(row.item)}
                onMove={() => setMoving(row.item)}
              />
            ))}
          </tbody>
        </table>
      )}
      <div className="finance-row finance-row--spread finance-muted" data-testid="finance-io-footer">
        <span>
          {t("finance:io.showing", { shown: itemsWithRows, count: entries.length })}
          {rows.length !== itemsWithRows && t("finance:io.rows", { count: rows.length })}
          {capped && t("finance:io.capped")}
        </span>
        <span>
          {t("finance:io.net")} <strong className={net >= 0 ? "tone-sage" : "tone-rose"}>{formatMoney(net, { sign: true })}</strong>
        </span>
      </div>
      <MoveToFolderDialog
        open={moving !== null}
        section="financeEntry"
        itemId={moving?.id ?? ""}
        itemLabel={moving?.merchant ?? ""}
        onClose={() => setMoving(null)}
      />
    </section>
  );
}

function ItemRow(props: { row: TableRow; columns: Columns; looks: readonly Budget[]; income: number; onOpen(): void; onMove(): void }) {
  const { row, columns, looks, income, onOpen, onMove } = props;
  const { item } = row;
  const isIncome = entryKind(item) === "income";
  const today = todayKey();
  const menu = useContextMenu({
    contextMenuTitle: item.merchant || t("finance:io.untitled"),
    getContextMenuItems: () => [
      { id: "open", label: t("finance:io.openEntry"), onSelect: onOpen },
      { id: "move", label: t("finance:io.moveToProject"), onSelect: onMove },
    ],
  });
  const dateText =
    row.date < today
      ? shortDayLabel(row.date)
      : t(item.cadence === "once" ? "finance:io.due" : "finance:io.next", { date: shortDayLabel(row.date) });
  return (
    <tr onContextMenu={menu.onContextMenu}>
      <td>
        <button type="button" className="link-button finance-row" onClick={onOpen}>
          <CategoryBadge looks={looks} name={item.category} size={12} />
          {item.merchant}
        </button>
      </td>
      {columns.category && (
        <td className={`finance-cat-text fc--${categoryColor(looks, item.category)}`}>
          {item.category ? categoryName(item.category) : t("finance:io.uncategorized")}
        </td>
      )}
      {columns.type && (
        <td>
          <span className="finance-chip">
            {isIncome ? t("finance:io.income") : item.cadence === "once" ? t("finance:io.oneOff") : cadenceLabel(item)}
          </span>
        </td>
      )}
      {columns.date && <td>{dateText}</td>}
      {columns.amount && (
        <td className={isIncome ? "tone-sage" : undefined}>{isIncome ? `+${formatMoney(row.amount)}` : formatMoney(-row.amount)}</td>
      )}
      {columns.percent && <td>{!isIncome && income > 0 ? formatPercent((row.amount / income) * 100, 1) : "—"}</td>}
      {columns.status && <td>{t(item.paused ? "finance:io.paused" : row.date < today ? "finance:io.settled" : "finance:io.upcoming")}</td>}
    </tr>
  );
}

function FilterPanel(props: {
  items: readonly FinanceEntry[];
  filters: TableFilters;
  columns: Columns;
  onFilters(patch: Partial<TableFilters>): void;
  onColumns(columns: Columns): void;
}) {
  const { items, filters, columns, onFilters, onColumns } = props;
  const triggerRef = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  const count = activeFilterCount(filters, columns);
  const chips = [{ key: "all", label: t("finance:io.all") }, ...categoryChips(items, t("finance:io.uncategorized"))];
  const monthSelect = (value: number | null, label: string, onChange: (month: number | null) => void) => (
    <select
      className="input"
      aria-label={label}
      value={value ?? ""}
      onChange={(e) => onChange(e.target.value ? Number(e.target.value) : null)}
    >
      <option value="">{t("finance:io.any")}</option>
      {MONTHS.map((month) => (
        <option key={month} value={month}>
          {monthName(month)}
        </option>
      ))}
    </select>
  );
  return (
    <>
      <button
        ref={triggerRef}
        type="button"
        className={classNames("finance-chip", count > 0 && "is-active")}
        aria-expanded={open}
        aria-haspopup="dialog"
        data-testid="finance-filters"
        onClick={() => setOpen((shown) => !shown)}
      >
        {t("finance:io.filters")}
        {count > 0 && t("finance:io.filtersCount", { count })}
      </button>
      <PopoverDialog
        open={open}
        anchorRef={triggerRef}
        onClose={() => setOpen(false)}
        label={t("finance:io.filters")}
        className="finance-filters"
        width={272}
        align="right"
        takesFocus={false}
      >
        <h3>{t("finance:io.category")}</h3>
        <ChipRadios
          className="finance-chips"
          label={t("finance:io.category")}
          value={filters.category}
          options={chips.map((chip) => ({ value: chip.key, label: categoryName(chip.label) }))}
          onChange={(category) => onFilters({ category })}
        />
        <h3>{t("finance:io.period")}</h3>
        <div className="finance-filters__period">
          {monthSelect(filters.from, t("finance:io.periodFrom"), (from) => onFilters({ from }))}
          <span aria-hidden>–</span>
          {monthSelect(filters.to, t("finance:io.periodTo"), (to) => onFilters({ to }))}
        </div>
        <h3>{t("finance:io.sort")}</h3>
        <ChipRadios
          className="finance-chips"
          label={t("finance:io.sort")}
          value={filters.sort}
          options={SORT_CHOICES.map((sort) => ({ value: sort, label: t(`finance:io.sorts.${sort}`) }))}
          onChange={(sort) => onFilters({ sort })}
        />
        <h3>{t("finance:io.columnsTitle")}</h3>
        <div className="finance-chips">
          {COLUMNS.map((column) => (
            <button
              key={column}
              type="button"
              aria-pressed={columns[column]}
              className={classNames("finance-chip", columns[column] && "is-active")}
              onClick={() => onColumns({ ...columns, [column]: !columns[column] })}
            >
              {t(`finance:io.columns.${column}`)}
            </button>
          ))}
        </div>
      </PopoverDialog>
    </>
  );
}
