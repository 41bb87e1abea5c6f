import type { ResourceTree } from "../en";

export const terminals: ResourceTree["terminals"] = {
  page: {
    title: "Terminales",
    newTerminal: "+ Nuevo terminal",
    full: "Hay {{count}} terminales abiertos aquí, todos los que caben en una pestaña. Cierra uno para abrir otro.",
    emptyTitle: "No hay terminales abiertos",
    emptyBody:
      "Abre hasta {{count}} shells una al lado de otra (un servidor de desarrollo, un vigilante de tests, un agente) y obsérvalas todas sin salir de Zintra.",
    emptyPrivate: "Zintra no puede abrirlos, escribir en ellos ni leerlos: son solo tuyos, y aquí no se guarda ni sincroniza nada.",
    open: "Abrir un terminal",
    focus: "Centrarse en este terminal",
    unfocus: "Mostrar los demás terminales",
    otherFolder: "Empezar en otra carpeta",
    close: "Cerrar este terminal",
    exited: "Terminó con el código {{code}}.",
    startAgain: "Volver a empezar",
  },
};
