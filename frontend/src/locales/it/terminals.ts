import type { ResourceTree } from "../en";

export const terminals: ResourceTree["terminals"] = {
  page: {
    title: "Terminali",
    newTerminal: "+ Nuovo terminale",
    full: "Qui sono aperti {{count}} terminali, il massimo per una scheda. Chiudine uno per aprirne un altro.",
    emptyTitle: "Nessun terminale aperto",
    emptyBody:
      "Apri fino a {{count}} shell affiancate (un server di sviluppo, un watcher dei test, un agente) e tienile tutte d'occhio senza lasciare Zintra.",
    emptyPrivate: "Zintra non può aprirli, scriverci né leggerli: sono solo tuoi, e qui nulla viene salvato o sincronizzato.",
    open: "Apri un terminale",
    focus: "Metti in primo piano questo terminale",
    unfocus: "Mostra gli altri terminali",
    otherFolder: "Parti da un'altra cartella",
    close: "Chiudi questo terminale",
    exited: "Uscito con codice {{code}}.",
    startAgain: "Avvia di nuovo",
  },
};
