import type { ResourceTree } from "../en";

export const hub: ResourceTree["hub"] = {
  searchPlaceholder: "Busca entre {{count}} apps: prueba «hábitos» o «github»…",
  filter: "Filtro del hub",
  all: "Todas",
  sideApps: "Apps laterales",
  pinnedFilter: "Fijadas",
  pinnedSection: "Fijadas",
  pinnedNote: "clic derecho en cualquier app para fijarla o soltarla",
  sideAppsNote: "integradas en Zintra",
  pinned: "Fijada",
  open: "Abrir",
  pinToHub: "Fijar en el hub",
  unpinFromHub: "Quitar del hub",
  pinToSidebar: "Fijar en la barra lateral",
  removeFromSidebar: "Quitar de la barra lateral",
  nothingDue: "Nada pendiente hoy",
  doneToday: "{{done}} de {{due}} hechas hoy",
  rhythmDays: "Ritmo {{count}} días",
};
