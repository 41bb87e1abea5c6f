import type { ResourceTree } from "../en";

export const folders: ResourceTree["folders"] = {
  move: {
    eyebrow: "In Ordner verschieben",
    label: "In Projekt verschieben",
    untitled: "Ohne Titel",
    filedBy: "Abgelegt von {{name}} — nur diese Person kann es verschieben.",
    noProject: "Kein Projekt",
    currentProject: "Aktuelles Projekt",
    untitledProject: "Projekt ohne Titel",
    newFolder: "Neuer Ordner",
    projectName: "Projektname",
    moveHere: "Hierher verschieben",
    cancel: "Abbrechen",
    willSee: "{{names}} kann es dann sehen.",
    willNoLongerSee: "{{names}} sieht es dann nicht mehr.",
    privateStays: "Alles Private bleibt privat, bis du es verschiebst.",
    moveTitle: "„{{label}}“ nach {{project}} verschieben?",
    removeTitle: "„{{label}}“ aus {{project}} entfernen?",
    itsProject: "seinem Projekt",
    move: "Verschieben",
    remove: "Entfernen",
    and: "und",
  },
};
