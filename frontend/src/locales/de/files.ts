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
};
