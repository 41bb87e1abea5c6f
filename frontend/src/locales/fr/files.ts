import type { ResourceTree } from "../en";

export const files: ResourceTree["files"] = {
  page: {
    title: "Accès aux fichiers",
    grant: "+ Autoriser un dossier",
    grantLabel: "Autoriser un dossier",
    loading: "Chargement…",
    granted: "Dossiers autorisés",
    aliasNote: "comment Zintra l'appelle",
    revokeLabel: "Retirer l'accès à {{alias}}",
    emptyTitle: "Zintra n'a encore accès à aucun dossier de cet ordinateur.",
    emptyBody:
      "Autorises-en un et il pourra le ranger pour toi — et rien en dehors. Tu approuves chaque changement avant qu'il ait lieu, et tu peux tout remettre en place ensuite.",
    revokeTitle: "Ne plus autoriser ce dossier ?",
    revokeMessage: "Zintra ne pourra plus rien lire ni modifier dans {{path}}. Rien de ce qui s'y trouve n'est supprimé.",
    revokeConfirm: "Retirer",
  },
};
