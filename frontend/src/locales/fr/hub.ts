import type { ResourceTree } from "../en";

export const hub: ResourceTree["hub"] = {
  searchPlaceholder: "Rechercher parmi {{count}} apps — essaie « habitudes » ou « github »…",
  filter: "Filtre du Hub",
  all: "Toutes",
  sideApps: "Apps annexes",
  pinnedFilter: "Épinglées",
  pinnedSection: "Épinglées",
  pinnedNote: "clic droit sur une app pour l'épingler ou la détacher",
  sideAppsNote: "intégrées à Zintra",
  pinned: "Épinglée",
  open: "Ouvrir",
  pinToHub: "Épingler au Hub",
  unpinFromHub: "Détacher du Hub",
  pinToSidebar: "Épingler à la barre latérale",
  removeFromSidebar: "Retirer de la barre latérale",
  nothingDue: "Rien à faire aujourd'hui",
  doneToday: "{{done}} sur {{due}} faites aujourd'hui",
  rhythmDays: "Rythme {{count}} jours",
};
