// The page registry: each kind's module is loaded the first time a tab shows it, or ahead
// of that for the pages the frame mounts first.
import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import { currentEntry } from "../layout/entries";
import { panesInOrder } from "../layout/layout";
import type { Workspace } from "../layout/model";
import { shownGroup } from "../layout/workspace";
import { isPageKind, PAGE_KINDS, type PageKind } from "../frame/pageKinds";
import type { PageProps } from "../frame/pageTypes";

type PageModule = () => Promise<{ default: ComponentType<PageProps> }>;

const MODULES: Record<PageKind, PageModule> = {
  today: () => import("../today/views/TodayPage"),
  hub: () => import("../hub/HubPage"),
  calendar: () => import("../calendar/views/CalendarPage"),
  companion: () => import("../assistant/views/CompanionPage"),
  tasks: () => import("../tasks/views/TasksPage"),
  notes: () => import("../notes/views/NotesPage"),
  folders: () => import("../projects/views/ProjectsPage"),
  flashcards: () => import("../flashcards/views/FlashcardsPage"),
  finance: () => import("../finance/views/FinancePage"),
  focus: () => import("../focus/views/FocusPage"),
  habits: () => import("../habits/views/HabitsPage"),
  checkins: () => import("../checkins/views/CheckinsPage"),
  automations: () => import("../automations/views/AutomationsPage"),
  files: () => import("../files/views/FilesPage"),
  terminals: () => import("../terminals/TerminalsPage"),
  blank: () => import("../pages/BlankPane"),
};

// The pages whose code has loaded, and the component each kind renders with. A lazy
// component suspends at its first render even when its code is already there: its page then
// comes only with a later render, behind whatever holds the page's thread by then (at start,
// the tasks listing's parse). A page loaded ahead (see `beginLoadingPages`) renders at once
// instead. A kind keeps the component it first rendered with, so that no page is mounted
// anew when its code comes in.
const loaded = new Map<PageKind, ComponentType<PageProps>>();
const rendered = new Map<PageKind, ComponentType<PageProps>>();

function load(kind: PageKind): Promise<{ default: ComponentType<PageProps> }> {
  return MODULES[kind]().then((module) => {
    loaded.set(kind, module.default);
    return module;
  });
}

const LAZY = Object.fromEntries(PAGE_KINDS.map((kind) => [kind, lazy(() => load(kind))])) as Record<
  PageKind,
  LazyExoticComponent<ComponentType<PageProps>>
>;

/** The component a page of this kind renders with. */
export function pageComponent(kind: PageKind): ComponentType<PageProps> {
  let component = rendered.get(kind);
  if (!component) {
    component = loaded.get(kind) ?? LAZY[kind];
    rendered.set(kind, component);
  }
  return component;
}

export const SIDEBAR_WORKSPACE_PAGES: PageKind[] = ["hub", "calendar", "tasks", "notes", "folders"];

/**
 * The pages the frame mounts as it first renders the workspace: every tab of the active
 * group (a pane mounts its hidden tabs too; other groups mount once first shown).
 */
export function pagesMountedFirst(workspace: Workspace): Set<PageKind> {
  const kinds = new Set<PageKind>();
  for (const pane of panesInOrder(shownGroup(workspace).layout)) {
    for (const tab of pane.tabs) {
      const page = currentEntry(tab).page;
      kinds.add(isPageKind(page) ? page : "today");
    }
  }
  return kinds;
}

/** Begins loading the pages' code ahead of their first render; a failure is their render's to show. */
export function beginLoadingPages(kinds: Iterable<PageKind>): Promise<void> {
  return Promise.allSettled([...kinds].map(load)).then(() => {});
}
