import type { ResourceTree } from "../en";

export const terminals: ResourceTree["terminals"] = {
  page: {
    title: "Terminals",
    newTerminal: "+ Neues Terminal",
    full: "Hier sind {{count}} Terminals offen, so viele, wie ein Tab fasst. Schließ eins, um ein weiteres zu öffnen.",
    emptyTitle: "Keine Terminals offen",
    emptyBody:
      "Öffne bis zu {{count}} Shells nebeneinander — einen Dev-Server, einen Test-Watcher, einen Agenten — und behalte alle im Blick, ohne Zintra zu verlassen.",
    emptyPrivate:
      "Zintra kann sie weder öffnen noch hineintippen noch lesen — sie gehören nur dir, und nichts hier wird gespeichert oder synchronisiert.",
    open: "Ein Terminal öffnen",
    focus: "Dieses Terminal hervorheben",
    unfocus: "Die anderen Terminals zeigen",
    otherFolder: "In einem anderen Ordner starten",
    close: "Dieses Terminal schließen",
    exited: "Beendet mit Code {{code}}.",
    startAgain: "Neu starten",
  },
};
