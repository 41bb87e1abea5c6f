// Reading and writing the workspace in the storage cell. Reading validates
// the shape; anything that does not fit yields a new workspace.
import { createCell } from "../storage/cell";
import { raiseGroupCounter, raiseItemCounter } from "./ids";
import { panesInOrder } from "./layout";
import { GROUP_ICONS, HUES, LEGACY_HUES, type Group, type GroupIcon, type Hue, type Workspace } from "./model";
import { newWorkspace, pickHue } from "./workspace";

type Json = Record<string, unknown>;

const isObject = (value: unknown): value is Json => typeof value === "object" && value !== null && !Array.isArray(value);
const isText = (value: unknown): value is string => typeof value === "string";
const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const nonEmptyList = (value: unknown): value is unknown[] => Array.isArray(value) && value.length > 0;

const validEntry = (entry: unknown) => isObject(entry) && isText(entry.page);
const validTab = (tab: unknown) =>
  isObject(tab) && isText(tab.id) && isNumber(tab.index) && nonEmptyList(tab.history) && tab.history.every(validEntry);
const validPane = (pane: unknown) =>
  isObject(pane) &&
  isText(pane.id) &&
  isNumber(pane.weight) &&
  isNumber(pane.activeIndex) &&
  nonEmptyList(pane.tabs) &&
  pane.tabs.every(validTab);
const validColumn = (col: unknown) =>
  isObject(col) && isText(col.id) && isNumber(col.weight) && nonEmptyList(col.rows) && col.rows.every(validPane);
const validLayout = (layout: unknown) =>
  isObject(layout) && isText(layout.focusId) && nonEmptyList(layout.cols) && layout.cols.every(validColumn);
const validGroup = (group: unknown) =>
  isObject(group) && isText(group.id) && isText(group.name) && isText(group.color) && isText(group.icon) && validLayout(group.layout);

export function isStoredWorkspace(value: unknown): boolean {
  return isObject(value) && isText(value.activeId) && nonEmptyList(value.groups) && value.groups.every(validGroup);
}

const AUTOMATIC_NAME = /^(Main|Group \d+)$/;

function hueOf(color: string, done: readonly Group[], nextColor: Hue | undefined): Hue {
  if ((HUES as readonly string[]).includes(color)) return color as Hue;
  if (LEGACY_HUES[color]) return LEGACY_HUES[color];
  return pickHue(done, [done[done.length - 1]?.color, nextColor]);
}

function knownHue(color: unknown): Hue | undefined {
  if (!isText(color)) return undefined;
  if ((HUES as readonly string[]).includes(color)) return color as Hue;
  return LEGACY_HUES[color];
}

/** Turns a validated stored value into a workspace, upgrading older fields. */
export function reviveWorkspace(value: unknown): Workspace {
  if (!isStoredWorkspace(value)) return newWorkspace();
  const stored = value as { activeId: string; groups: Json[] };
  const groups: Group[] = [];
  stored.groups.forEach((raw, index) => {
    const layout = raw.layout as unknown as Group["layout"];
    const named = typeof raw.named === "boolean" ? raw.named : !AUTOMATIC_NAME.test(raw.name as string);
    groups.push({
      id: raw.id as string,
      name: raw.name as string,
      color: hueOf(raw.color as string, groups, knownHue(stored.groups[index + 1]?.color)),
      icon: (GROUP_ICONS as readonly string[]).includes(raw.icon as string) ? (raw.icon as GroupIcon) : GROUP_ICONS[index % 8],
      layout: { cols: layout.cols, focusId: layout.focusId, ...(isText(layout.maxId) ? { maxId: layout.maxId } : {}) },
      named,
      declared: raw.declared === true,
    });
  });
  raiseGroupCounter(groups.map((group) => group.id));
  raiseItemCounter(
    groups.flatMap((group) => [
      ...group.layout.cols.map((col) => col.id),
      ...panesInOrder(group.layout).flatMap((pane) => [pane.id, ...pane.tabs.map((tab) => tab.id)]),
    ]),
  );
  const activeId = groups.some((group) => group.id === stored.activeId) ? stored.activeId : groups[0].id;
  return { groups, activeId };
}

/** The stored form: every entry's one-shot seed is left out. */
export function serializeWorkspace(ws: Workspace): string {
  return JSON.stringify(ws, (key, value) => (key === "seed" ? undefined : value));
}

export const workspaceCell = createCell<Workspace | null>({
  key: "zintra.tabGroups",
  defaultValue: null,
  parse: (text) => {
    try {
      return reviveWorkspace(JSON.parse(text));
    } catch {
      return null;
    }
  },
  serialize: (ws) => (ws ? serializeWorkspace(ws) : ""),
});

export function loadWorkspace(): Workspace {
  return workspaceCell.read() ?? newWorkspace();
}
