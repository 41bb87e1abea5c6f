import type { ResourceTree } from "../en";

export const tour: ResourceTree["tour"] = {
  label: "Erste Schritte mit Zintra",
  stepOf: "Schritt {{i}} von {{n}}",
  skip: "Überspringen",
  back: "Zurück",
  next: "Weiter",
  applyAndFinish: "Übernehmen und fertig",
  settingUp: "Wird eingerichtet…",
  openZintra: "Zintra öffnen",
  welcome: {
    eyebrow: "Erste Schritte",
    title: "Willkommen bei Zintra.",
    titleNamed: "Willkommen, {{name}}.",
    lead: "Zintra hält die praktischen Seiten des Arbeitslebens an einem Ort zusammen — was du zu tun hast, was du aufgeschrieben hast, wann etwas passiert, und einen Begleiter, der all das für dich umräumen kann.",
    text: "Die nächsten Bildschirme zeigen, was du jeden Tag nutzen wirst. Das dauert etwa eine Minute, und du kannst jederzeit aussteigen — Einstellungen ▸ Erste Schritte holt es zurück.",
  },
  work: {
    eyebrow: "Frage eins von zwei",
    title: "Womit verbringst du die meiste Zeit?",
    lead: "Nur damit Zintra dir am Ende die passenden Extras anbieten kann. Nichts wird ohne dein Okay eingeschaltet, und du kannst es dir später anders überlegen.",
    aria: "Womit du deine Zeit verbringst",
    study: { title: "Studieren oder lernen", detail: "Kurse, Prüfungen oder dir selbst etwas beibringen" },
    business: { title: "Etwas leiten", detail: "Ein Unternehmen, ein Team, Kunden oder die Verwaltung dahinter" },
    software: { title: "Software entwickeln", detail: "Code, Terminals und die Werkzeuge drumherum" },
    mixed: { title: "Von allem etwas", detail: "Der normale Alltag und was die Woche so bringt" },
  },
  watch: {
    eyebrow: "Zwei von zwei",
    title: "Soll Zintra etwas im Blick behalten?",
    lead: "Wähle so viel oder so wenig, wie du magst. Aufgaben, Notizen und der Kalender sind immer da — das hier sind die Extras.",
    money: { title: "Geld", detail: "Was reinkommt, was rausgeht, was übrig bleibt" },
    focus: { title: "Fokussiert bleiben", detail: "Geschützte Zeit, mit weniger Umwegen" },
    habits: { title: "Tägliche Gewohnheiten", detail: "Die kleinen Dinge, die du beibehalten willst" },
    study: { title: "Dinge zum Einprägen", detail: "Karteikarten, die im richtigen Moment wiederkommen" },
  },
  stop: {
    today: {
      title: "Heute",
      lead: "Die Startseite. Sie zeigt deinen tatsächlichen Tag statt eines leeren Bildschirms.",
      point1: "Was fällig ist, was geplant ist, und ein kurzer Blick auf den Verlauf des Tages.",
      point2: "Die Karten darauf ordnest du selbst — behalte, was du ansiehst, und wirf raus, was nicht.",
      point3: "Wenn du jeden Morgen nur eine Sache öffnest, dann diese.",
    },
    tasks: {
      title: "Aufgaben",
      lead: "Alles, was du vorhast, in einer Liste, auf die du dich auch morgen noch verlassen kannst.",
      point1: "Schreib es auf, sobald es dir einfällt. Ein Titel allein ist schon eine gute Aufgabe.",
      point2: "Gib ihr einen Tag, wenn du ihn kennst, und sie erscheint von selbst in Heute und im Kalender.",
      point3: "Eine Aufgabe kann andere Aufgaben enthalten — mehr ist eine Checkliste oder Projektliste hier nicht.",
    },
    notes: {
      title: "Notizen",
      lead: "Alles, was es wert ist, behalten zu werden: ein Meeting, ein Rezept, eine halbfertige Idee, die du nicht verlieren willst.",
      point1: "Schreib so, wie du es auf Papier tun würdest. Überschriften, Listen, Tabellen und Bilder funktionieren.",
      point2: "Notizen liegen in Notizbüchern, die du selbst anlegst; was du nicht einsortierst, bleibt unter Nicht abgelegt.",
      point3: "Bitte Zintra, etwas zu einer Notiz hinzuzufügen, und es schreibt es in die Notiz, statt dir davon zu erzählen.",
    },
    calendar: {
      title: "Kalender",
      lead: "Wann etwas passiert. Jede Aufgabe mit Datum ist schon hier — du trägst nichts doppelt ein.",
      point1: "Tag, Woche und Monat. Die Woche ist zum Planen, der Tag zum eigentlichen Arbeiten.",
      point2: "Sag, wie lange etwas dauert, und es nimmt so viel Platz ein — ein voller Tag sieht dann auch voll aus.",
      point3: "Verschieb einen Block, und die Aufgabe wandert mit. Es gibt immer nur eine Ausgabe von allem.",
    },
    companion: {
      title: "Chat",
      lead: "Zintra selbst. Frag es in einfachen Worten — es kann deinen Arbeitsbereich lesen und für dich ändern.",
      point1: "„Was steht diese Woche an?“, „Verschieb den Zahnarzt auf Freitag“, „Leg eine Notiz für die Reise an“.",
      point2: "Es erledigt die Arbeit, statt sie zu beschreiben: Aufgaben erscheinen, Notizen werden geschrieben, Termine rücken.",
      point3: "Es zeigt dir, was es getan hat, damit du nie raten musst, was sich geändert hat.",
    },
    folders: {
      title: "Projekte",
      lead: "Für den Fall, dass eine Sache ein bisschen von allem hat — eine Reise, ein Kunde, ein Umzug, ein Kurs.",
      point1: "Ein Projekt sammelt die Aufgaben, Notizen, Termine, Dateien, Links und Kosten, die zusammengehören.",
      point2: "Nichts wird hineinkopiert. Es ist dieselbe Aufgabe wie in Aufgaben, nur von einer anderen Seite gesehen.",
      point3: "Nützlich, sobald du merkst, dass du für eine Sache vier Seiten durchsuchst.",
    },
    layout: {
      eyebrow: "Tabs, Teilungen und Gruppen",
      title: "Mehr als eine Sache auf einmal",
      lead: "Seiten öffnen sich als Tabs am oberen Rand, wie in einem Browser. Darüber hinaus gestaltest du das Fenster selbst.",
      point1:
        "Zieh einen Tab — oder eine Zeile aus der Seitenleiste — an den Rand der Seite, und du hast zwei nebeneinander. Strg + \\ geht ohne Ziehen, Strg + ⇧ + \\ teilt stattdessen nach unten.",
      point2:
        "Leg einen Tab auf einen anderen, und sie bleiben als Gruppe zusammen — so wechselst du über die Titelleiste zwischen ganzen Anordnungen.",
      point3:
        "Nichts wird zurückgesetzt, wenn du wegwechselst. Komm zurück, und die Seite ist da, wo du sie verlassen hast, mitten in dem, was du gerade getan hast.",
    },
    hub: {
      eyebrow: "Der Hub",
      title: "Der Hub",
      lead: "Alles andere, was Zintra kann, aus dem Weg geräumt, bis du es brauchst.",
      point1: "Geld, Gewohnheiten, Fokus-Sitzungen, Karteikarten, geplante Abläufe — jedes eine kleine eigene App.",
      point2: "Hefte an, was du nutzt, dann steht es oben; der Rest bleibt einen Klick entfernt.",
      point3: "Gleich werden dir ein paar angeboten. Nichts hier wird eingeschaltet, wenn du es nicht willst.",
    },
  },
  suggestions: {
    eyebrow: "Bevor du gehst",
    title: "Ein paar Dinge, die zu dir passen könnten",
    lead: "Nach dem, was du gesagt hast. Nimm den Haken bei allem raus, was du lieber nicht willst — nichts davon ist schwer rückgängig zu machen, und alles findest du danach in den Einstellungen.",
  },
  suggestion: {
    "pin-finance": {
      title: "Finanzen zum Hub hinzufügen",
      detail: "Ein laufendes Bild des Monats — was fällig ist, was übrig bleibt, was aus dem Ruder läuft.",
    },
    "pin-focus": {
      title: "Fokus zum Hub hinzufügen",
      detail: "Nimm dir Zeit zum Arbeiten, und Zintra hält dir solange die Ablenkungen vom Leib.",
    },
    "pin-habits": {
      title: "Gewohnheiten zum Hub hinzufügen",
      detail: "Hak die kleinen täglichen Dinge ab. Einen Tag auszulassen ist erlaubt; es verzeiht und macht weiter.",
    },
    "pin-flashcards": { title: "Karteikarten zum Hub hinzufügen", detail: "Stapel, die eine Karte kurz vor dem Vergessen zurückbringen." },
    "pin-checkins": { title: "Check-ins zum Hub hinzufügen", detail: "Wer wann arbeitet, und die Stunden dahinter." },
    "pin-automations": {
      title: "Automatisierungen zum Hub hinzufügen",
      detail: "Lass Zintra etwas nach Zeitplan erledigen — eine Montagszusammenfassung, ein wöchentliches Aufräumen.",
    },
    "pin-terminals": {
      title: "Terminals zum Hub hinzufügen",
      detail: "Bis zu sechzehn Shells nebeneinander, in der App. Zintra kann sie weder lesen noch hineintippen.",
    },
    "enable-mcp": {
      title: "Einen Coding-Agenten auf deine Aufgaben und Notizen zugreifen lassen",
      detail:
        "Schaltet den lokalen MCP-Server von Zintra ein, damit Claude Code und Co. sie lesen und schreiben können. Aus, bis du einen verbindest; Einstellungen ▸ MCP-Server hat die Details.",
    },
    "launch-at-login": {
      title: "Zintra beim Start des Computers öffnen",
      detail: "Es öffnet sich unauffällig im Infobereich, bereit für die Tastenkürzel unten.",
    },
  },
  done: {
    eyebrow: "Das war's",
    title: "Alles bereit.",
    lead: "Vier Tastenkürzel lohnen sich zu merken. Alles andere findest du beim Hinsehen.",
    search: { keys: "Strg + K", text: "Alles durchsuchen — eine Aufgabe, eine Notiz, eine Seite nach Name." },
    chat: { keys: "Strg + L", text: "Einen Chat mit Zintra öffnen, wo immer du bist." },
    quick: { keys: "Strg + Alt + O", text: "Die Schnelleingabe: etwas fragen, ohne die App zu verlassen, in der du bist." },
    areas: {
      keys: "F6",
      text: "F6 wechselt zwischen Bereichen — Seitenleiste, Tabs, Seite —, die Pfeiltasten bewegen sich innerhalb eines Bereichs.",
    },
    didntTake:
      "Ein oder zwei davon haben nicht geklappt — die Einstellungen haben sie alle, und sie lassen sich dort genauso von Hand einschalten.",
    livesInSettings: "Diese Tour findest du unter Einstellungen ▸ Erste Schritte, falls du sie wieder brauchst.",
  },
  settings: {
    theTour: "Die Tour",
    shortScreens:
      "{{n}} kurze Bildschirme, etwa eine Minute. Nichts, was du eingerichtet hast, wird durch erneutes Ansehen rückgängig gemacht.",
    takeTheTour: "Tour starten",
    whatYouToldUs: "Was du uns gesagt hast",
    nothingYet: "Noch nichts — die Tour stellt am Anfang zwei Fragen und schlägt anhand der Antworten vor, welche Extras sich lohnen.",
    timeSpentOn: "Meiste Zeit verbracht mit",
    notAnswered: "Nicht beantwortet",
    keepingAnEye: "Im Blick",
    nothingExtra: "Nichts extra",
    onlyDecide: "Das bestimmt nur, was die Tour am Ende vorschlägt. Mach sie noch einmal, um es zu ändern.",
  },
};
