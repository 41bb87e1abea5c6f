import type { ResourceTree } from "../en";

export const hub: ResourceTree["hub"] = {
  searchPlaceholder: "Cerca tra {{count}} app: prova «abitudini» o «github»…",
  filter: "Filtro dell'hub",
  all: "Tutte",
  sideApps: "App laterali",
  pinnedFilter: "Fissate",
  pinnedSection: "Fissate",
  pinnedNote: "clic destro su un'app per fissarla o sbloccarla",
  sideAppsNote: "integrate in Zintra",
  pinned: "Fissata",
  open: "Apri",
  pinToHub: "Fissa nell'hub",
  unpinFromHub: "Togli dall'hub",
  pinToSidebar: "Fissa nella barra laterale",
  removeFromSidebar: "Togli dalla barra laterale",
  nothingDue: "Niente in scadenza oggi",
  doneToday: "{{done}} di {{due}} fatte oggi",
  rhythmDays: "Ritmo {{count}} giorni",
};
