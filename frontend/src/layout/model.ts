// The workspace of the main window: groups along the title bar, each with a
// grid of up to four panes, each pane with tabs, each tab with its history.

export interface Entry {
  page: string;
  seed?: string;
  context?: Record<string, string>;
  title?: string;
}

export interface Tab {
  id: string;
  history: Entry[];
  index: number;
}

export interface Pane {
  id: string;
  weight: number;
  tabs: Tab[];
  activeIndex: number;
}

export interface Column {
  id: string;
  weight: number;
  rows: Pane[];
}

export interface Layout {
  cols: Column[];
  focusId: string;
  maxId?: string;
}

export const HUES = ["ochre", "olive", "rose", "clay", "slate", "mauve", "sand"] as const;
export type Hue = (typeof HUES)[number];

export const GROUP_ICONS = [
  "layers",
  "bullseye",
  "compass",
  "book",
  "waves",
  "clock",
  "heart",
  "gift",
  "pencil",
  "wallet",
  "cards",
  "calendar",
  "mail",
  "github",
  "terminal",
  "dumbbell",
  "meal",
  "weather",
] as const;
export type GroupIcon = (typeof GROUP_ICONS)[number];

export interface Group {
  id: string;
  name: string;
  color: Hue;
  icon: GroupIcon;
  layout: Layout;
  named: boolean;
  declared: boolean;
}

export interface Workspace {
  groups: Group[];
  activeId: string;
}

export type Zone = "center" | "left" | "right" | "top" | "bottom";
export type Side = Exclude<Zone, "center">;

export const MAX_PANES = 4;
export const MAX_GROUPS = 16;
export const MIN_COLUMN_WIDTH = 320;
export const MIN_ROW_HEIGHT = 220;
export const GUTTER = 10;

/** Colours stored by older versions, mapped onto today's hues. */
export const LEGACY_HUES: Record<string, Hue> = {
  amber: "ochre",
  sage: "olive",
  plum: "rose",
  rose: "clay",
  clay: "clay",
  sky: "slate",
  teal: "slate",
  violet: "mauve",
  ink3: "sand",
};
