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
    rename: "Nom du terminal",
    exited: "Terminé avec le code {{code}}.",
    startAgain: "Relancer",
  },
  grid: {
    cellDivider: "Redimensionner les terminaux à gauche et à droite, ligne {{row}}, séparateur {{index}}",
    rowDivider: "Redimensionner les terminaux au-dessus et en dessous, séparateur {{index}}",
  },
  menu: {
    copy: "Copier",
    paste: "Coller",
    selectAll: "Tout sélectionner",
    clearScrollback: "Effacer l'historique de défilement",
  },
  notice: {
    finishedIn: "Terminé dans {{folder}}",
    finished: "Terminé, il t'attend.",
  },
  layouts: {
    menu: "Dispositions des terminaux",
    save: "Enregistrer la disposition actuelle sous…",
    load: "Charger une disposition…",
    evenOut: "Égaliser les volets",
    saveTitle: "Enregistrer la disposition actuelle",
    name: "Nom de la disposition",
    namePlaceholder: "Config de dev",
    cancel: "Annuler",
    saveLayout: "Enregistrer la disposition",
    loadTitle: "Charger une disposition",
    summary_one: "{{count}} terminal · {{titles}}",
    summary_many: "{{count}} terminaux · {{titles}}",
    summary_other: "{{count}} terminaux · {{titles}}",
    home: "dossier personnel",
    deleteLabel: "Supprimer « {{name}} »",
    deleteTitle: "Supprimer « {{name}} » ?",
    deleteMessage: "Cela supprime seulement la disposition enregistrée — rien de ce qui est ouvert n'est touché.",
    delete: "Supprimer",
    close: "Fermer",
    none: "Pas encore de disposition enregistrée. Arrange tes terminaux, puis enregistre la disposition.",
  },
};
