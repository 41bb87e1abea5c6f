import type { ResourceTree } from "../en";

export const folders: ResourceTree["folders"] = {
  move: {
    eyebrow: "Sposta in cartella",
    label: "Sposta nel progetto",
    untitled: "Senza titolo",
    filedBy: "Archiviato da {{name}}: solo questa persona può spostarlo.",
    noProject: "Nessun progetto",
    currentProject: "Progetto attuale",
    untitledProject: "Progetto senza titolo",
    newFolder: "Nuova cartella",
    projectName: "Nome del progetto",
    moveHere: "Sposta qui",
    cancel: "Annulla",
    willSee: "{{names}} potrà vederlo.",
    willNoLongerSee: "{{names}} non lo vedrà più.",
    privateStays: "Ciò che è privato resta privato finché non lo sposti.",
    moveTitle: "Spostare «{{label}}» in {{project}}?",
    removeTitle: "Togliere «{{label}}» da {{project}}?",
    itsProject: "il suo progetto",
    move: "Sposta",
    remove: "Togli",
    and: "e",
  },
};
