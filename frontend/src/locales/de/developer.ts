import type { ResourceTree } from "../en";

export const developer: ResourceTree["developer"] = {
  mcp: {
    title: "MCP-Server",
    serveLocally: "Aufgaben und Notizen lokal bereitstellen",
    serveLocallyHint: "Lässt einen Coding-Agenten — Claude Code, Cursor, Codex — sie lesen und schreiben.",
    enableAria: "Lokalen MCP-Server aktivieren",
    started: "MCP-Server gestartet.",
    stopped: "MCP-Server gestoppt.",
    address: "Adresse",
    notRunning: "läuft nicht",
    connectAClient: "Client verbinden",
    claudeCode: "Claude Code — führe das einmal aus, in einem beliebigen Projekt:",
    otherClients: "Cursor, Windsurf, Claude Desktop — füge das zu den MCP-Einstellungen hinzu:",
    copy: "Kopieren",
    commandCopied: "Befehl kopiert.",
    commandNotCopied: "Befehl konnte nicht kopiert werden.",
    configCopied: "Konfiguration kopiert.",
    configNotCopied: "Konfiguration konnte nicht kopiert werden.",
    accessToken: "Zugriffstoken",
    tokenWarning:
      "Alles, was auf diesem Computer läuft, erreicht den Port — erst das Token beschränkt den Zugriff auf das eine Programm, das du einrichtest. Behandle es wie ein Passwort. Ein neues Token trennt alle Clients, die mit dem alten eingerichtet sind.",
    reveal: "Anzeigen",
    hide: "Verbergen",
    tokenCopied: "Token kopiert.",
    tokenNotCopied: "Token konnte nicht kopiert werden.",
    regenerate: "Token neu erzeugen",
    newToken: "Neues Token erzeugt. Aktualisiere deine Clients.",
    whatAnAgentCanReach: "Worauf ein Agent zugreifen kann",
    wholeOfIt: "Das ist alles — nicht deine Dateien, Ordner, Terminals oder dein Zintra-Konto.",
    tasks: "Aufgaben",
    tasksTools: "auflisten, lesen, anlegen, ändern, löschen, Kategorien auflisten",
    notes: "Notizen",
    notesTools: "auflisten, lesen, anlegen, ändern, in den Papierkorb legen oder löschen, Notizbücher auflisten",
    advanced: "Erweitert",
    port: "Port",
    pickAPort: "Wähle einen Port zwischen 1024 und 65535.",
    nowServing: "Läuft jetzt auf Port {{port}}.",
  },
  agent: {
    title: "Agenten-Terminal",
    letZintraRun: "Zintra Befehle auf diesem Computer ausführen lassen",
    letZintraRunHint: "Nur in den Ordnern, die du unter Dateizugriff freigegeben hast.",
    toggleAria: "Zintra erlauben, Befehle auf diesem Computer auszuführen",
    nowMayRun: "Zintra darf jetzt Befehle ausführen — schalte es pro Chat mit der Terminal-Taste ein.",
    noLongerRun: "Zintra kann keine Befehle mehr auf diesem Computer ausführen.",
    programs: "Programme, bei denen du nicht mehr gefragt wirst",
    programsHint:
      "Befehle mit diesen Programmen laufen ohne Freigabe, außer der Befehl schreibt zusätzlich eine Datei, greift aufs Netzwerk zu, zerstört Daten, berührt das System oder startet einen Interpreter.",
    forget: "Vor dem Ausführen von {{program}} wieder fragen",
    willAskAgain: "Zintra fragt wieder, bevor es {{program}} ausführt.",
    confinement: {
      label: "Einschränkung",
      landlock:
        "Befehle laufen vom Kernel (Landlock) auf den freigegebenen Ordner eingeschränkt, ohne Netzwerk, sofern du es nicht erlaubst.",
      namespaces:
        "Befehle laufen in einem privaten Namespace (bubblewrap) auf den freigegebenen Ordner eingeschränkt, ohne Netzwerk, sofern du es nicht erlaubst.",
      none: "Befehle laufen uneingeschränkt: Dieses System bietet weder Landlock noch bubblewrap, daher wartet jeder Befehl, der nicht nur liest, auf deine Zustimmung.",
    },
    howThisStaysSafe: "Warum das sicher bleibt",
    safety: {
      standing: {
        lead: "Dieser Schalter ist die dauerhafte Erlaubnis.",
        text: "Das Einschalten öffnet kein Terminal in deinen Chats — jedes Gespräch wird einzeln mit der Terminal-Taste im Nachrichtenfeld eingeschaltet und beginnt ausgeschaltet.",
      },
      oneConversation: {
        lead: "Immer nur für ein Gespräch.",
        text: "Es geht nie auf ein anderes Gespräch über und übersteht das Schließen von Zintra nicht.",
      },
      readingRuns: {
        lead: "Lesen läuft von selbst; Ändern wartet auf dich.",
        text: "Befehle, die nur schauen — einen Ordner auflisten, eine Datei ausgeben, ein git status, eine Suche —, laufen und geben ihre Ausgabe zurück. Alles, was schreibt, installiert, ein Skript startet, aufs Netzwerk zugreift oder löscht, hält an und zeigt dir zuerst den genauen Befehl zur Freigabe.",
      },
      alwaysAllow: {
        lead: "„Immer erlauben“ gilt pro Programm, nicht pro Befehl.",
        text: "Beim Freigeben eines Befehls kannst du aufhören, nach seinem Programm gefragt zu werden — praktisch für ein Werkzeug, das du ständig nutzt. Das hebt nur „Zintra kennt das nicht“ auf: Ein erlaubtes Programm fragt trotzdem, wenn der Befehl eine Datei schreibt, aufs Netzwerk zugreift, Daten zerstört, das System berührt oder ein Skript startet. Oben kannst du eins zurücknehmen.",
      },
      realCommand: {
        lead: "Du gibst den echten Befehl frei.",
        text: "Befehle können keine Variablen oder $(…) verwenden, also ist das, was du in der Freigabe liest, genau das, was läuft — nichts wird dahinter erweitert.",
      },
      grantedFolders: {
        lead: "Nur deine freigegebenen Ordner.",
        text: "Befehle starten in einem Ordner, den du unter Dateizugriff freigegeben hast, und es gibt keinen Weg zu etwas, das du nicht freigegeben hast.",
      },
      noSandbox:
        "Lokale Befehle laufen als du, ohne Sandbox — deshalb fragt alles, was den Rechner verändert, immer nach. Beschränke es auf Ordner, in denen du selbst bedenkenlos arbeiten würdest.",
    },
  },
  model: {
    title: "Chat-Modell",
    whichModel: "Welches Modell dir antwortet",
    whichModelHint:
      "Gilt für diesen Computer und nur für den Haupt-Chat — Zusammenfassungen, Routing und Hintergrundaufgaben behalten ihre eigenen Modelle. Eine Auswahl schaltet das Routing pro Nachricht ab; so werden zwei Wochen Nutzung vergleichbar.",
    automatic: "automatisch",
    loading: "Modelle werden geladen…",
    catalogueUnreadable:
      "Der Modellkatalog konnte gerade nicht gelesen werden, daher gibt es nichts zur Auswahl. Der Chat läuft weiter mit {{model}}.",
    catalogueUnreadableNoDefault: "Der Modellkatalog konnte gerade nicht gelesen werden, daher gibt es nichts zur Auswahl.",
    automaticChoice: "Automatisch",
    picksPerMessage: "wählt pro Nachricht ein Modell",
    always: "immer {{model}}",
    showAll: "Alle {{count}} Modelle anzeigen…",
    showFewer: "Weniger anzeigen",
    searchModels: "{{count}} Modelle durchsuchen…",
    nothingMatches: "Nichts passt zu „{{query}}“.",
    priceNotListed: "Preis nicht angegeben",
    newMessagesRunOn: "Neue Nachrichten laufen über {{id}}. Die Nutzung erscheint in deinem Verzeichnis unter chat_primary.",
    backToAutomatic: "Zurück zur automatischen Wahl.",
  },
};
