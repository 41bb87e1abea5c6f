// What an open project shows: its rows per section, in membership order, the
// counts of its tabs and which sections it shows.
import type { Task } from "../tasks/taskRecord";
import { createCell, guardedJson, isStringList, type StorageCell } from "../storage/cell";
import type { FinanceEntry } from "./financeEntries";
import {
  folderSections,
  FOLDER_SECTIONS,
  type Folder,
  type FolderDate,
  type FolderExpense,
  type FolderItem,
  type FolderLink,
  type FolderSection,
} from "../folders/folderRecords";
import type { DeckSummary, NoteSummary } from "./memberRecords";
import { itemsOfFolder } from "../folders/memberships";

/** A membership and the record it points at, when that still exists. */
export interface Row<T> {
  item: FolderItem;
  record?: T;
}

export interface ProjectRows {
  tasks: Task[];
  taskItems: Map<string, FolderItem>;
  notes: Row<NoteSummary>[];
  expenses: Row<FolderExpense>[];
  financeEntries: Row<FinanceEntry>[];
  files: Row<never>[];
  dates: Row<FolderDate>[];
  links: Row<FolderLink>[];
  decks: Row<DeckSummary>[];
}

export interface ProjectSources {
  items: readonly FolderItem[];
  tasks: readonly Task[];
  notes: readonly NoteSummary[];
  expenses: readonly FolderExpense[];
  financeEntries: readonly FinanceEntry[];
  dates: readonly FolderDate[];
  links: readonly FolderLink[];
  decks: readonly DeckSummary[];
  manualOrder: readonly string[];
}

function rowsOf<T extends { id: string }>(items: readonly FolderItem[], section: string, records: readonly T[]): Row<T>[] {
  const byId = new Map(records.map((record) => [record.id, record]));
  return items.filter((item) => item.section === section).map((item) => ({ item, record: byId.get(item.itemId) }));
}

/** Filed tasks in the stored order first, then the rest; each followed by its direct children, each task once. */
function taskRows(items: readonly FolderItem[], tasks: readonly Task[], manualOrder: readonly string[]): Task[] {
  const byId = new Map(tasks.map((task) => [task.id, task]));
  const filed = items.filter((item) => item.section === "task" && byId.has(item.itemId)).map((item) => item.itemId);
  const position = new Map(manualOrder.map((id, index) => [id, index]));
  const ordered = [...filed].sort((a, b) => (position.get(a) ?? Infinity) - (position.get(b) ?? Infinity));
  const shown = new Set<string>();
  const rows: Task[] = [];
  for (const id of ordered) {
    for (const task of [byId.get(id)!, ...tasks.filter((child) => child.parentId === id)]) {
      if (shown.has(task.id)) continue;
      shown.add(task.id);
      rows.push(task);
    }
  }
  return rows;
}

export function projectRows(folderId: string, sources: ProjectSources): ProjectRows {
  const items = itemsOfFolder(sources.items, folderId);
  return {
    tasks: taskRows(items, sources.tasks, sources.manualOrder),
    taskItems: new Map(items.filter((item) => item.section === "task").map((item) => [item.itemId, item])),
    notes: rowsOf(items, "note", sources.notes),
    expenses: rowsOf(items, "expense", sources.expenses),
    financeEntries: rowsOf(items, "financeEntry", sources.financeEntries),
    files: items.filter((item) => item.section === "file").map((item) => ({ item })),
    dates: rowsOf(items, "date", sources.dates),
    links: rowsOf(items, "link", sources.links),
    decks: rowsOf(items, "deck", sources.decks),
  };
}

export function tabCounts(rows: ProjectRows): Record<FolderSection, number> {
  return {
    task: rows.tasks.length,
    note: rows.notes.length,
    expense: rows.expenses.length + rows.financeEntries.length,
    file: rows.files.length,
    date: rows.dates.length,
    link: rows.links.length,
    deck: rows.decks.length,
  };
}

/** The folder's own sections plus every section that holds something, in the canonical order. */
export function shownSections(folder: Folder, counts: Record<FolderSection, number>): FolderSection[] {
  const own = folderSections(folder);
  return FOLDER_SECTIONS.filter((section) => own.includes(section) || counts[section] > 0);
}

const manualOrderCells = new Map<string, StorageCell<string[]>>();

/** The stored order of a project's tasks; anything but a list of ids reads as none. */
export function manualOrderCell(folderId: string) {
  let cell = manualOrderCells.get(folderId);
  if (!cell) {
    cell = createCell<string[]>({
      key: `zintra.manualOrder.${folderId}.task`,
      defaultValue: [],
      parse: guardedJson(isStringList),
      serialize: JSON.stringify,
    });
    manualOrderCells.set(folderId, cell);
  }
  return cell;
}
