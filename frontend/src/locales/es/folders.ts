import type { ResourceTree } from "../en";

export const folders: ResourceTree["folders"] = {
  move: {
    eyebrow: "Mover a carpeta",
    label: "Mover al proyecto",
    untitled: "Sin título",
    filedBy: "Archivado por {{name}}: solo esa persona puede moverlo.",
    noProject: "Sin proyecto",
    currentProject: "Proyecto actual",
    untitledProject: "Proyecto sin título",
    newFolder: "Nueva carpeta",
    projectName: "Nombre del proyecto",
    moveHere: "Mover aquí",
    cancel: "Cancelar",
    willSee: "{{names}} podrá verlo.",
    willNoLongerSee: "{{names}} ya no lo verá.",
    privateStays: "Lo privado sigue siendo privado hasta que lo muevas.",
    moveTitle: "¿Mover «{{label}}» a {{project}}?",
    removeTitle: "¿Quitar «{{label}}» de {{project}}?",
    itsProject: "su proyecto",
    move: "Mover",
    remove: "Quitar",
    and: "y",
  },
};
