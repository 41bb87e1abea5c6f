// The page registry: each kind's module is loaded the first time a tab shows it.
import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import { PAGE_KINDS, type PageKind } from "../frame/pageKinds";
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

export const PAGE_COMPONENTS = Object.fromEntries(PAGE_KINDS.map((kind) => [kind, lazy(MODULES[kind])])) as Record<
  PageKind,
  LazyExoticComponent<ComponentType<PageProps>>
>;

export const SIDEBAR_WORKSPACE_PAGES: PageKind[] = ["hub", "calendar", "tasks", "notes", "folders"];
