// Keeps the columns of a table where the user left them. Resizing one column
// gives only that column a stored width; the browser would then share the
// rest of the row among the others and they would jump. So the others are
// held at their drawn widths while a column is dragged, and any column left
// without a width is given the one it is drawn at.
import { Extension } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";
import { TableMap, columnResizingPluginKey } from "@tiptap/pm/tables";
import type { EditorView } from "@tiptap/pm/view";

const MIN_DRAGGED_WIDTH = 100;

const isCell = (node: PMNode) => node.type.name === "tableCell" || node.type.name === "tableHeader";
const widthAt = (cell: PMNode, index: number): number | null => {
  const widths = cell.attrs.colwidth as unknown;
  const width = Array.isArray(widths) ? widths[index] : null;
  return typeof width === "number" && width > 0 ? width : null;
};
const hasAllWidths = (cell: PMNode) => Array.from({ length: cell.attrs.colspan as number }, (_, i) => widthAt(cell, i)).every(Boolean);

function cellsOf(table: PMNode): PMNode[] {
  const cells: PMNode[] = [];
  table.descendants((node) => {
    if (isCell(node)) cells.push(node);
    return !isCell(node);
  });
  return cells;
}

/** Some cells carry widths and others do not. */
function isPartlySized(table: PMNode): boolean {
  const cells = cellsOf(table);
  return cells.some(hasAllWidths) && cells.some((cell) => !hasAllWidths(cell));
}

function tableElement(view: EditorView, pos: number): HTMLTableElement | null {
  const dom = view.nodeDOM(pos);
  if (dom instanceof HTMLTableElement) return dom;
  return dom instanceof HTMLElement ? dom.querySelector("table") : null;
}

/** The drawn width of each column, from the first row whose cells span one column each. */
export function measureColumns(table: HTMLTableElement): number[] | null {
  for (const row of table.rows) {
    const cells = [...row.cells];
    if (cells.length > 0 && cells.every((cell) => cell.colSpan === 1))
      return cells.map((cell) => Math.max(1, Math.round(cell.getBoundingClientRect().width)));
  }
  return null;
}

/** Gives every cell without a stored width the widths of its columns, in one transaction. */
function lockWidths(tr: Transaction, table: PMNode, tablePos: number, widths: number[], keepColumn = -1): boolean {
  const map = TableMap.get(table);
  let changed = false;
  const seen = new Set<number>();
  for (const offset of map.map) {
    if (seen.has(offset)) continue;
    seen.add(offset);
    const cell = table.nodeAt(offset);
    if (!cell || hasAllWidths(cell)) continue;
    const { left, right } = map.findCell(offset);
    if (keepColumn >= left && keepColumn < right) continue;
    const colwidth = widths.slice(left, right).map((width, i) => widthAt(cell, i) ?? width);
    tr.setNodeMarkup(tablePos + 1 + offset, undefined, { ...cell.attrs, colwidth });
    changed = true;
  }
  return changed;
}

function lockPartlySizedTables(view: EditorView): void {
  const tr = view.state.tr;
  let changed = false;
  view.state.doc.descendants((node, pos) => {
    if (node.type.name !== "table") return !node.isTextblock;
    if (!isPartlySized(node)) return false;
    const element = tableElement(view, pos);
    const widths = element && measureColumns(element);
    if (widths && widths.length === TableMap.get(node).width) changed = lockWidths(tr, node, pos, widths) || changed;
    return false;
  });
  if (changed) view.dispatch(tr.setMeta("addToHistory", false));
}

interface Drag {
  tablePos: number;
  column: number;
  widths: number[];
  startX: number;
  startWidth: number;
  /** Where the pointer has taken the dragged column so far. */
  draggedWidth: number;
}

/** The column drag the table's own resizing has just started, with the drawn widths at its start. */
function dragStarted(view: EditorView): Drag | null {
  const resizing = columnResizingPluginKey.getState(view.state);
  if (!resizing?.dragging || resizing.activeHandle < 0) return null;
  const $cell = view.state.doc.resolve(resizing.activeHandle);
  const table = $cell.node(-1);
  const cell = $cell.nodeAfter;
  if (!cell || table.type.name !== "table") return null;
  const tablePos = $cell.before(-1);
  const element = tableElement(view, tablePos);
  const widths = element && measureColumns(element);
  const map = TableMap.get(table);
  if (!element || !widths || widths.length !== map.width) return null;
  const column = map.colCount($cell.pos - $cell.start(-1)) + (cell.attrs.colspan as number) - 1;
  const { startX, startWidth } = resizing.dragging;
  return { tablePos, column, widths, startX, startWidth, draggedWidth: startWidth };
}

/** The table is drawn anew while it is dragged (the selection changes), so it is looked up each time. */
function drawColumns(view: EditorView, drag: Drag): void {
  const element = tableElement(view, drag.tablePos);
  if (!element) return;
  const widths = drag.widths.map((width, i) => (i === drag.column ? drag.draggedWidth : width));
  const cols = element.querySelectorAll(":scope > colgroup > col");
  cols.forEach((col, i) => {
    if (widths[i] !== undefined) (col as HTMLElement).style.width = `${widths[i]}px`;
  });
  element.style.width = `${widths.reduce((sum, width) => sum + width, 0)}px`;
  element.style.minWidth = "";
}

function followDrag(view: EditorView, drag: Drag, onEnd: () => void): void {
  const win = view.dom.ownerDocument.defaultView ?? window;
  const move = (event: MouseEvent) => {
    drag.draggedWidth = Math.max(MIN_DRAGGED_WIDTH, drag.startWidth + event.clientX - drag.startX);
    drawColumns(view, drag);
  };
  // Before the resizing stores the dragged column's width, the others get the
  // widths they were drawn at, so the stored table looks as it did.
  const finish = () => {
    win.removeEventListener("mousemove", move);
    win.removeEventListener("mouseup", finish, true);
    onEnd();
    const table = view.state.doc.nodeAt(drag.tablePos);
    if (!table || table.type.name !== "table") return;
    const tr = view.state.tr;
    if (lockWidths(tr, table, drag.tablePos, drag.widths, drag.column)) view.dispatch(tr.setMeta("addToHistory", false));
  };
  win.addEventListener("mousemove", move);
  win.addEventListener("mouseup", finish, true);
}

export const TableColumnLock = Extension.create({
  name: "tableColumnLock",
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey("zintraTableColumnLock"),
        view(view) {
          let pending = false;
          let destroyed = false;
          const schedule = () => {
            if (pending) return;
            pending = true;
            // Measured once the update is drawn, and never dispatched from inside it.
            queueMicrotask(() => {
              pending = false;
              if (!destroyed && !columnResizingPluginKey.getState(view.state)?.dragging) lockPartlySizedTables(view);
            });
          };
          // Listened to after the table's own resizing, which starts the drag first.
          let drag: Drag | null = null;
          const onMouseDown = () => {
            drag = dragStarted(view);
            if (drag) followDrag(view, drag, () => (drag = null));
          };
          view.dom.addEventListener("mousedown", onMouseDown);
          schedule();
          return {
            update: (current, before) => {
              // The table draws its columns again from the stored widths on any change, a selection too.
              if (drag) drawColumns(current, drag);
              if (current.state.doc !== before.doc) schedule();
            },
            destroy: () => {
              destroyed = true;
              view.dom.removeEventListener("mousedown", onMouseDown);
            },
          };
        },
      }),
    ];
  },
});
