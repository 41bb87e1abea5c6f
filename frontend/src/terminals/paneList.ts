// The terminal panes of a tab, kept in web storage so that a tab's panes come back
// after a restart (their shells do not).
export const MAX_PANES = 16;

export interface Pane {
  id: string;
  label: string;
  cwd: string;
  zoom?: number;
}

const storageKey = (tabId: string) => `zintra.terminals.panes.${tabId}`;

function isPane(value: unknown): value is Pane {
  if (typeof value !== "object" || value === null) return false;
  const pane = value as Record<string, unknown>;
  return (
    typeof pane.id === "string" &&
    typeof pane.label === "string" &&
    typeof pane.cwd === "string" &&
    (pane.zoom === undefined || typeof pane.zoom === "number")
  );
}

export function readPanes(tabId: string): Pane[] {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(storageKey(tabId)) ?? "[]");
    return Array.isArray(stored) && stored.every(isPane) ? stored.slice(0, MAX_PANES) : [];
  } catch {
    return [];
  }
}

export function writePanes(tabId: string, panes: Pane[]): void {
  localStorage.setItem(storageKey(tabId), JSON.stringify(panes.slice(0, MAX_PANES)));
}

export function newPane(cwd = ""): Pane {
  return { id: crypto.randomUUID(), label: "", cwd };
}

/** The last part of a folder path, with either kind of slash; "" for none. */
export const folderName = (folder: string) =>
  folder
    .replace(/[/\\]+$/, "")
    .split(/[/\\]/)
    .pop() ?? "";

/** The label, else the folder's last part, else the shell's name, else "Terminal". */
export function paneTitle(pane: Pane, program = ""): string {
  return pane.label.trim() || folderName(pane.cwd) || folderName(program) || "Terminal";
}

/** Whether closing the tab or pane showing `page` ends shells and so asks first. */
export function closeNeedsGuard(page: string, tabId: string): boolean {
  return page === "terminals" && readPanes(tabId).length > 0;
}
