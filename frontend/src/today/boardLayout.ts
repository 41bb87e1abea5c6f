// The Today board: which widgets sit on it, in which order and at which size,
// kept on this machine.
import { useCallback, useState } from "react";
import { SIDE_APPS, type Accent } from "../hub/sideApps";
import { createCell, guardedJson } from "../storage/cell";
import type { PageKind } from "../frame/pageKinds";

export const WIDGET_SIZES = ["small", "medium", "large", "full"] as const;
export type WidgetSize = (typeof WIDGET_SIZES)[number];

export interface WidgetSpec {
  id: string;
  name: string;
  icon: string;
  accent: Accent;
  sizes: readonly WidgetSize[];
  opens: PageKind;
}

const SIDE_APP_SIZES: readonly WidgetSize[] = ["small", "medium", "large"];
/** Side apps whose widget this build can fill; areas still to come add theirs here. */
const SIDE_APP_WIDGETS = ["habits", "finance", "focus", "flashcards", "files", "checkins", "automations"];

/** The built-in widgets, then one per side app of the Hub's catalogue. */
export const WIDGETS: readonly WidgetSpec[] = [
  { id: "openThreads", name: "On the page", icon: "layers", accent: "neutral", sizes: ["small", "medium"], opens: "tasks" },
  { id: "focusPlanned", name: "Focus planned", icon: "clock", accent: "sage", sizes: ["small", "medium"], opens: "focus" },
  { id: "burnRate", name: "Burn rate", icon: "wallet", accent: "neutral", sizes: ["small", "medium"], opens: "finance" },
  { id: "schedule", name: "Schedule", icon: "calendar", accent: "sage", sizes: ["medium", "large", "full"], opens: "tasks" },
  { id: "zintra", name: "Zintra", icon: "waves", accent: "sage", sizes: ["medium", "large", "full"], opens: "companion" },
  { id: "week", name: "The week ahead", icon: "pencil", accent: "neutral", sizes: ["large", "full"], opens: "calendar" },
  ...SIDE_APPS.filter((app) => SIDE_APP_WIDGETS.includes(app.id)).map((app) => ({
    id: app.id,
    name: app.name,
    icon: app.icon,
    accent: app.accent,
    sizes: SIDE_APP_SIZES,
    opens: app.page,
  })),
];

export interface Tile {
  id: string;
  size: WidgetSize;
}

const DEFAULT_BOARD: readonly Tile[] = [
  { id: "openThreads", size: "small" },
  { id: "focusPlanned", size: "small" },
  { id: "burnRate", size: "small" },
  { id: "habits", size: "medium" },
  { id: "schedule", size: "large" },
  { id: "zintra", size: "large" },
  { id: "week", size: "full" },
  { id: "finance", size: "medium" },
  { id: "focus", size: "small" },
  { id: "flashcards", size: "small" },
  { id: "checkins", size: "small" },
  { id: "automations", size: "small" },
];

export const widgetSpec = (id: string) => WIDGETS.find((widget) => widget.id === id);

/** The accepted size nearest to the wanted one; the first in the widget's list on a tie. */
export function snapSize(id: string, size: WidgetSize): WidgetSize {
  const spec = widgetSpec(id);
  if (!spec || spec.sizes.includes(size)) return size;
  const wanted = WIDGET_SIZES.indexOf(size);
  let best = spec.sizes[0];
  for (const candidate of spec.sizes) {
    if (Math.abs(WIDGET_SIZES.indexOf(candidate) - wanted) < Math.abs(WIDGET_SIZES.indexOf(best) - wanted)) best = candidate;
  }
  return best;
}

/** A stored list as a board: unknown and repeated widgets dropped, sizes snapped. */
export function readBoard(value: unknown): Tile[] {
  if (!Array.isArray(value)) return defaultBoard();
  const seen = new Set<string>();
  const tiles: Tile[] = [];
  for (const item of value) {
    const raw = typeof item === "object" && item !== null ? (item as Record<string, unknown>) : {};
    const id = typeof raw.id === "string" ? raw.id : "";
    if (!widgetSpec(id) || seen.has(id)) continue;
    seen.add(id);
    const size = (WIDGET_SIZES as readonly unknown[]).includes(raw.size) ? (raw.size as WidgetSize) : "small";
    tiles.push({ id, size: snapSize(id, size) });
  }
  return tiles;
}

export const defaultBoard = (): Tile[] => readBoard(DEFAULT_BOARD);

const boardCell = createCell<unknown>({ key: "zintra.dashboard.v2", defaultValue: null, parse: guardedJson(), serialize: JSON.stringify });

export const readStoredBoard = () => (boardCell.exists() ? readBoard(boardCell.read()) : defaultBoard());

export function moveTile(tiles: readonly Tile[], from: number, to: number): Tile[] {
  if (from === to || from < 0 || to < 0 || from >= tiles.length || to >= tiles.length) return [...tiles];
  const next = [...tiles];
  const [tile] = next.splice(from, 1);
  next.splice(to, 0, tile);
  return next;
}

export function useBoardLayout() {
  const [tiles, setTiles] = useState<Tile[]>(readStoredBoard);
  const change = useCallback((make: (current: Tile[]) => Tile[]) => {
    setTiles((current) => {
      const next = make(current);
      if (next !== current) boardCell.write(next);
      return next;
    });
  }, []);
  return {
    tiles,
    resize: (id: string, size: WidgetSize) =>
      change((current) => current.map((tile) => (tile.id === id ? { id, size: snapSize(id, size) } : tile))),
    remove: (id: string) => change((current) => current.filter((tile) => tile.id !== id)),
    add: (id: string, size?: WidgetSize) =>
      change((current) => {
        const spec = widgetSpec(id);
        if (!spec || current.some((tile) => tile.id === id)) return current;
        return [...current, { id, size: snapSize(id, size ?? spec.sizes[0]) }];
      }),
    move: (from: number, to: number) =>
      change((current) =>
        from === to || from < 0 || to < 0 || from >= current.length || to >= current.length ? current : moveTile(current, from, to),
      ),
    reset: () => change(() => defaultBoard()),
  };
}

/** Grid placement of a size in c columns. */
export function tileSpan(size: WidgetSize, columns: number): { columns: number; rows: number } {
  if (size === "small") return { columns: 1, rows: 1 };
  if (size === "medium") return { columns: Math.min(2, columns), rows: 1 };
  if (size === "large") return { columns: Math.min(2, columns), rows: 2 };
  return { columns, rows: 2 };
}
