import type { ResourceTree } from "../en";

export const files: ResourceTree["files"] = {
  page: {
    title: "Dateizugriff",
    grant: "+ Ordner freigeben",
    grantLabel: "Einen Ordner freigeben",
    loading: "Wird geladen…",
    granted: "Freigegebene Ordner",
    aliasNote: "wie Zintra ihn nennt",
    revokeLabel: "Zugriff auf {{alias}} entziehen",
    emptyTitle: "Zintra kann noch auf keinen Ordner dieses Computers zugreifen.",
    emptyBody:
      "Gib einen frei, und es kann diesen Ordner für dich aufräumen — und nichts außerhalb. Du bestätigst jede Änderung, bevor sie passiert, und kannst danach alles zurückstellen.",
    revokeTitle: "Diesen Ordner nicht mehr erlauben?",
    revokeMessage: "Zintra kann in {{path}} nichts mehr lesen oder ändern. Was dort liegt, wird nicht gelöscht.",
    revokeConfirm: "Entziehen",
  },
  history: {
    title: "Letzte Aktivität",
    empty:
      "Noch ist nichts gelaufen. Alles, was Zintra in einem freigegebenen Ordner tut, wird hier festgehalten und lässt sich rückgängig machen.",
    stopped: "Gestoppt",
    undone: "Rückgängig gemacht",
    steps_one: "{{count}} Schritt",
    steps_other: "{{count}} Schritte",
    details: "Details",
    hide: "Ausblenden",
    undo: "Rückgängig",
    undoing: "Wird rückgängig gemacht…",
    undoFailed_one: "Zurückgestellt, was ging. {{count}} Element konnte nicht zurückgestellt werden: {{reasons}}",
    undoFailed_other: "Zurückgestellt, was ging. {{count}} Elemente konnten nicht zurückgestellt werden: {{reasons}}",
  },
  widget: {
    checking: "Offene Ordner werden geprüft…",
    none: "Keine Ordner freigegeben — Zintra kann diesen Computer nicht erreichen.",
    folders_one: "Ordner, den Zintra aufräumen darf",
    folders_other: "Ordner, die Zintra aufräumen darf",
    nothingRan: "Noch ist nichts gelaufen.",
    undone: "rückgängig gemacht",
    stopped: "gestoppt",
    done: "fertig",
  },
};
