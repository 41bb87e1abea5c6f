import type { ResourceTree } from "../en";

export const folders: ResourceTree["folders"] = {
  move: {
    eyebrow: "Déplacer vers un dossier",
    label: "Déplacer vers un projet",
    untitled: "Sans titre",
    filedBy: "Rangé par {{name}} — seule cette personne peut le déplacer.",
    noProject: "Aucun projet",
    currentProject: "Projet actuel",
    untitledProject: "Projet sans titre",
    newFolder: "Nouveau dossier",
    projectName: "Nom du projet",
    moveHere: "Déplacer ici",
    cancel: "Annuler",
    willSee: "{{names}} pourra le voir.",
    willNoLongerSee: "{{names}} ne le verra plus.",
    privateStays: "Ce qui est privé reste privé tant que tu ne le déplaces pas.",
    moveTitle: "Déplacer « {{label}} » vers {{project}} ?",
    removeTitle: "Retirer « {{label}} » de {{project}} ?",
    itsProject: "son projet",
    move: "Déplacer",
    remove: "Retirer",
    and: "et",
  },
};
