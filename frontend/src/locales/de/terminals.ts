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
    rename: "Name des Terminals",
    exited: "Beendet mit Code {{code}}.",
    startAgain: "Neu starten",
  },
  grid: {
    cellDivider: "Terminals links und rechts in der Größe ändern, Zeile {{row}}, Trenner {{index}}",
    rowDivider: "Terminals oben und unten in der Größe ändern, Trenner {{index}}",
  },
  menu: {
    copy: "Kopieren",
    paste: "Einfügen",
    selectAll: "Alles auswählen",
    clearScrollback: "Verlauf leeren",
  },
  notice: {
    finishedIn: "Fertig in {{folder}}",
    finished: "Fertig und wartet auf dich.",
  },
  layouts: {
    menu: "Terminal-Anordnungen",
    save: "Aktuelle Anordnung speichern unter…",
    load: "Anordnung laden…",
    evenOut: "Bereiche angleichen",
    saveTitle: "Aktuelle Anordnung speichern",
    name: "Name der Anordnung",
    namePlaceholder: "Dev-Umgebung",
    cancel: "Abbrechen",
    saveLayout: "Anordnung speichern",
    loadTitle: "Eine Anordnung laden",
    summary_one: "{{count}} Terminal · {{titles}}",
    summary_other: "{{count}} Terminals · {{titles}}",
    home: "Persönlicher Ordner",
    deleteLabel: "„{{name}}“ löschen",
    deleteTitle: "„{{name}}“ löschen?",
    deleteMessage: "Das entfernt nur die gespeicherte Anordnung — nichts, was gerade offen ist, ist betroffen.",
    delete: "Löschen",
    close: "Schließen",
    none: "Noch keine gespeicherten Anordnungen. Ordne deine Terminals an und speichere dann die Anordnung.",
  },
};
