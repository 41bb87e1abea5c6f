// What the user pinned: to the top of the Hub (side-apps and integrations) and,
// for side-apps, to the sidebar.
import { createCell, guardedJson, isStringList } from "../storage/cell";
import { createModuleStore } from "../storage/moduleStore";

export const DEFAULT_HUB_PINS = ["habits", "checkins"];

const hubPinnedCell = createCell<string[]>({
  key: "zintra.hubPinned",
  defaultValue: DEFAULT_HUB_PINS,
  parse: (text) => {
    const value = guardedJson(Array.isArray)(text);
    return value ? value.filter((id): id is string => typeof id === "string") : null;
  },
  serialize: JSON.stringify,
});

export const readHubPins = (): string[] => hubPinnedCell.read();
export const hubPins = createModuleStore<string[]>(readHubPins());

function writeHubPins(ids: string[]): void {
  hubPinnedCell.write(ids);
  hubPins.set(ids);
}

export function toggleHubPin(id: string): void {
  const current = hubPins.get();
  writeHubPins(current.includes(id) ? current.filter((pinned) => pinned !== id) : [...current, id]);
}

/** Appends the ids not pinned yet, in order. */
export function pinToHub(ids: readonly string[]): void {
  const current = hubPins.get();
  const added = ids.filter((id, index) => !current.includes(id) && ids.indexOf(id) === index);
  if (added.length > 0) writeHubPins([...current, ...added]);
}

export const sidebarPinnedCell = createCell<string[]>({
  key: "zintra.sidebarPinned",
  defaultValue: [],
  parse: guardedJson(isStringList),
  serialize: (v) => JSON.stringify(v),
});

/** The side-apps pinned to the sidebar, in pin order; the Hub edits them. */
export const sidebarPins = createModuleStore<string[]>(sidebarPinnedCell.read());

export function setSidebarPins(ids: string[]): void {
  sidebarPinnedCell.write(ids);
  sidebarPins.set(ids);
}

export const isSidebarPinned = (id: string): boolean => sidebarPins.get().includes(id);

export function toggleSidebarPin(id: string): void {
  const current = sidebarPins.get();
  setSidebarPins(current.includes(id) ? current.filter((pinned) => pinned !== id) : [...current, id]);
}
