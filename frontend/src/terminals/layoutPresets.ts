// Saved terminal layouts: which panes a tab had, with their titles and folders, and
// how the grid held them; loaded again into any terminals tab.
import type { GridLayout } from "./gridLayout";
import { folderName, MAX_PANES, newPane, type Pane } from "./paneList";

export interface PresetPane {
  label: string;
  cwd: string;
}

export interface PresetShape {
  rows?: { weight: number; cells: { index: number; weight: number }[] }[];
}

export interface LayoutPreset {
  id: string;
  name: string;
  panes: PresetPane[];
  shape?: PresetShape;
}

const STORAGE_KEY = "zintra.terminals.presets";

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null;
const isWeight = (value: unknown) => typeof value === "number" && Number.isFinite(value) && value > 0;
const isIndex = (value: unknown) => typeof value === "number" && Number.isInteger(value) && value >= 0;

const isPresetPane = (value: unknown) => isObject(value) && typeof value.label === "string" && typeof value.cwd === "string";

function isShape(value: unknown): boolean {
  if (value === undefined) return true;
  if (!isObject(value)) return false;
  if (value.rows === undefined) return true;
  return (
    Array.isArray(value.rows) &&
    value.rows.every(
      (row) =>
        isObject(row) &&
        isWeight(row.weight) &&
        Array.isArray(row.cells) &&
        row.cells.every((cell) => isObject(cell) && isIndex(cell.index) && isWeight(cell.weight)),
    )
  );
}

const isPreset = (value: unknown): value is LayoutPreset =>
  isObject(value) &&
  typeof value.id === "string" &&
  typeof value.name === "string" &&
  Array.isArray(value.panes) &&
  value.panes.every(isPresetPane) &&
  isShape(value.shape);

export function readPresets(): LayoutPreset[] {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(STORAGE_KEY) ?? "[]");
    return Array.isArray(stored) && stored.every(isPreset) ? stored : [];
  } catch {
    return [];
  }
}

export function writePresets(presets: LayoutPreset[]): void {
  localStorage.setItem(STORAGE_KEY, JSON.stringify(presets));
}

/** A preset of the first sixteen panes, each in `folderOf` it, and the grid's shape with panes by index. */
export function presetOf(name: string, panes: Pane[], layout: GridLayout, folderOf: (pane: Pane) => string): LayoutPreset {
  const kept = panes.slice(0, MAX_PANES);
  const index = new Map(kept.map((pane, at) => [pane.id, at]));
  const rows = layout.rows
    .map((row) => ({
      weight: row.weight,
      cells: row.cells.flatMap((cell) => (index.has(cell.paneId) ? [{ index: index.get(cell.paneId)!, weight: cell.weight }] : [])),
    }))
    .filter((row) => row.cells.length > 0);
  return {
    id: crypto.randomUUID(),
    name: name.trim(),
    panes: kept.map((pane) => ({ label: pane.label, cwd: folderOf(pane) })),
    shape: { rows },
  };
}

/** New panes for the preset, and the layout its shape gives them (null when nothing of it is left). */
export function panesOf(preset: LayoutPreset): { panes: Pane[]; layout: GridLayout | null } {
  const panes = preset.panes.slice(0, MAX_PANES).map((saved) => ({ ...newPane(saved.cwd), label: saved.label }));
  const rows = (preset.shape?.rows ?? [])
    .map((row) => ({
      weight: row.weight,
      cells: row.cells.flatMap((cell) => (panes[cell.index] ? [{ paneId: panes[cell.index].id, weight: cell.weight }] : [])),
    }))
    .filter((row) => row.cells.length > 0);
  return { panes, layout: rows.length > 0 ? { rows } : null };
}

/** What the load list says of a pane: its label, else its folder's last part, else null for the home folder. */
export function presetPaneTitle(pane: PresetPane): string | null {
  const label = pane.label.trim();
  if (label) return label;
  return folderName(pane.cwd) || null;
}
