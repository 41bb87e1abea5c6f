import type { ResourceTree } from "../en";

export const hub: ResourceTree["hub"] = {
  searchPlaceholder: "{{count}} Apps durchsuchen — probier „Gewohnheiten“ oder „github“…",
  filter: "Hub-Filter",
  all: "Alle",
  sideApps: "Neben-Apps",
  pinnedFilter: "Angeheftet",
  pinnedSection: "Angeheftet",
  pinnedNote: "Rechtsklick auf eine App zum An- oder Abheften",
  sideAppsNote: "in Zintra eingebaut",
  pinned: "Angeheftet",
  open: "Öffnen",
  pinToHub: "An den Hub heften",
  unpinFromHub: "Vom Hub lösen",
  pinToSidebar: "An die Seitenleiste heften",
  removeFromSidebar: "Aus der Seitenleiste entfernen",
  nothingDue: "Heute nichts fällig",
  doneToday: "{{done}} von {{due}} heute erledigt",
  rhythmDays: "Rhythmus {{count}} Tage",
};
