// The Hub's catalogue of built-in side-apps and how a search and a filter pick from it.
import { tOr } from "../appearance/i18n";
import type { Integration } from "../integrations/integrationRecords";
import type { PageKind } from "../frame/pageKinds";

export type Accent = "sage" | "amber" | "sky" | "rose" | "neutral";

export interface SideApp {
  id: string;
  name: string;
  glance: string;
  icon: string;
  accent: Accent;
  page: PageKind;
}

export const SIDE_APPS: readonly SideApp[] = [
  { id: "habits", name: "Habits", glance: "Track your daily rhythm", icon: "heart", accent: "amber", page: "habits" },
  { id: "finance", name: "Finance", glance: "Your monthly money model", icon: "wallet", accent: "sage", page: "finance" },
  { id: "focus", name: "Focus", glance: "Guarded time, fewer detours", icon: "bullseye", accent: "rose", page: "focus" },
  { id: "checkins", name: "Check-ins", glance: "Team attendance & shift logs", icon: "clock", accent: "sage", page: "checkins" },
  { id: "flashcards", name: "Flashcards", glance: "Spaced-repetition decks", icon: "cards", accent: "sky", page: "flashcards" },
  { id: "automations", name: "Automations", glance: "Scheduled & recurring runs", icon: "compass", accent: "amber", page: "automations" },
  { id: "files", name: "File access", glance: "Folders Zintra may tidy", icon: "layers", accent: "sky", page: "files" },
  { id: "terminals", name: "Terminals", glance: "Shells side by side", icon: "terminal", accent: "neutral", page: "terminals" },
];

export const appName = (app: SideApp) => tOr(`common:hubApp.${app.id}.name`, app.name);
export const appGlance = (app: SideApp) => tOr(`common:hubApp.${app.id}.glance`, app.glance);
export const sideAppById = (id: string) => SIDE_APPS.find((app) => app.id === id);

export type HubFilter = "all" | "sideApps" | "ai" | "pinned";

export interface HubSections {
  pinned: SideApp[];
  pinnedIntegrations: Integration[];
  others: SideApp[];
  integrations: Integration[];
  showPinned: boolean;
  showOthers: boolean;
  showIntegrations: boolean;
}

const normalQuery = (query: string) => query.trim().toLowerCase();

export function matchesApp(app: SideApp, query: string): boolean {
  const q = normalQuery(query);
  return q === "" || appName(app).toLowerCase().includes(q) || appGlance(app).toLowerCase().includes(q);
}

/** Integrations are found by their name only. */
export const matchesIntegration = (integration: Integration, query: string): boolean =>
  integration.name.toLowerCase().includes(normalQuery(query));

/**
 * The cards of each section: pinned side-apps in pin order, then pinned
 * integrations in list order; the others in catalogue and list order.
 */
export function hubSections(
  pins: readonly string[],
  query: string,
  filter: HubFilter,
  integrations: readonly Integration[] = [],
): HubSections {
  const pinned = pins.flatMap((id) => {
    const app = sideAppById(id);
    return app && matchesApp(app, query) ? [app] : [];
  });
  const others = SIDE_APPS.filter((app) => !pins.includes(app.id) && matchesApp(app, query));
  const found = integrations.filter((integration) => matchesIntegration(integration, query));
  const pinnedIntegrations = found.filter((integration) => pins.includes(integration.id));
  return {
    pinned,
    pinnedIntegrations,
    others,
    integrations: found.filter((integration) => !pins.includes(integration.id)),
    showPinned: filter !== "ai" && pinned.length + pinnedIntegrations.length > 0,
    showOthers: filter === "all" || filter === "sideApps",
    showIntegrations: filter === "all" || filter === "ai",
  };
}
