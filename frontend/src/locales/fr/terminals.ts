import type { ResourceTree } from "../en";

export const terminals: ResourceTree["terminals"] = {
  page: {
    title: "Terminaux",
    newTerminal: "+ Nouveau terminal",
    full: "{{count}} terminaux sont ouverts ici, le maximum pour un onglet. Ferme-en un pour en ouvrir un autre.",
    emptyTitle: "Aucun terminal ouvert",
    emptyBody:
      "Ouvre jusqu'à {{count}} shells côte à côte — un serveur de dev, un observateur de tests, un agent — et suis-les tous sans quitter Zintra.",
    emptyPrivate:
      "Zintra ne peut ni les ouvrir, ni y taper, ni les lire — ils sont à toi seul, et rien ici n'est enregistré ni synchronisé.",
    open: "Ouvrir un terminal",
    focus: "Mettre ce terminal en avant",
    unfocus: "Afficher les autres terminaux",
    otherFolder: "Démarrer dans un autre dossier",
    close: "Fermer ce terminal",
    exited: "Terminé avec le code {{code}}.",
    startAgain: "Relancer",
  },
};
