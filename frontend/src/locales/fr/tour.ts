import type { ResourceTree } from "../en";

export const tour: ResourceTree["tour"] = {
  label: "Premiers pas avec Zintra",
  stepOf: "Étape {{i}} sur {{n}}",
  skip: "Passer",
  back: "Retour",
  next: "Suivant",
  applyAndFinish: "Appliquer et terminer",
  settingUp: "Configuration…",
  openZintra: "Ouvrir Zintra",
  welcome: {
    eyebrow: "Premiers pas",
    title: "Bienvenue dans Zintra.",
    titleNamed: "Bienvenue, {{name}}.",
    lead: "Zintra réunit les aspects pratiques d'une vie active en un seul endroit — ce que tu as à faire, ce que tu as noté, quand les choses arrivent, et un compagnon qui peut les réorganiser pour toi.",
    text: "Les quelques écrans suivants présentent ce que tu utiliseras chaque jour. Cela prend environ une minute, et tu peux partir à tout moment — Réglages ▸ Premiers pas le fait revenir.",
  },
  work: {
    eyebrow: "Question un sur deux",
    title: "À quoi passes-tu surtout ton temps ?",
    lead: "Seulement pour que Zintra te propose les bons extras à la fin. Rien n'est activé sans ton accord, et tu peux changer d'avis plus tard.",
    aria: "À quoi tu passes ton temps",
    study: { title: "Études ou apprentissage", detail: "Cours, examens, ou apprendre quelque chose par toi-même" },
    business: { title: "Diriger quelque chose", detail: "Une entreprise, une équipe, des clients, ou l'administratif derrière" },
    software: { title: "Développer des logiciels", detail: "Du code, des terminaux et les outils autour" },
    mixed: { title: "Un peu de tout", detail: "La vie ordinaire, et tout ce que la semaine apporte" },
  },
  watch: {
    eyebrow: "Deux sur deux",
    title: "Quelque chose que Zintra devrait surveiller ?",
    lead: "Choisis-en autant ou aussi peu que tu veux. Les tâches, les notes et le calendrier sont toujours là — ceux-ci sont les extras.",
    money: { title: "Argent", detail: "Ce qui rentre, ce qui sort, ce qui reste" },
    focus: { title: "Rester concentré", detail: "Du temps protégé, avec moins de détours" },
    habits: { title: "Habitudes quotidiennes", detail: "Les petites choses que tu veux continuer à faire" },
    study: { title: "Choses à mémoriser", detail: "Des fiches qui reviennent au bon moment" },
  },
  stop: {
    today: {
      title: "Aujourd'hui",
      lead: "La page d'accueil. Elle s'ouvre sur ta vraie journée plutôt que sur un écran vide.",
      point1: "Ce qui est dû, ce qui est planifié, et un bref aperçu de l'allure de la journée.",
      point2: "Tu organises ses cartes comme tu veux — garde ce que tu regardes, retire le reste.",
      point3: "Si tu n'ouvres qu'une chose chaque matin, ouvre celle-ci.",
    },
    tasks: {
      title: "Tâches",
      lead: "Tout ce que tu comptes faire, dans une liste qui sera encore là demain.",
      point1: "Note-le dès que tu y penses. Un titre seul fait une très bonne tâche.",
      point2: "Donne-lui un jour quand tu le connais, et elle apparaît d'elle-même dans Aujourd'hui et dans le Calendrier.",
      point3: "Une tâche peut contenir d'autres tâches — c'est tout ce qu'est ici une checklist ou une liste de projet.",
    },
    notes: {
      title: "Notes",
      lead: "Tout ce qui vaut la peine d'être gardé : une réunion, une recette, une idée à moitié formée que tu ne veux pas perdre.",
      point1: "Écris comme sur papier. Titres, listes, tableaux et images fonctionnent.",
      point2: "Les notes vont dans des carnets que tu crées toi-même ; ce que tu ne ranges pas reste dans Non classées.",
      point3: "Demande à Zintra d'ajouter quelque chose à une note et il l'écrit dans la note, au lieu de t'en parler.",
    },
    calendar: {
      title: "Calendrier",
      lead: "Quand les choses arrivent. Toute tâche datée y est déjà — tu ne la saisis pas deux fois.",
      point1: "Jour, semaine et mois. La semaine sert à planifier ; le jour, à travailler vraiment.",
      point2: "Indique combien de temps prend une chose et elle occupe cette place, pour qu'une journée pleine paraisse pleine.",
      point3: "Déplace un bloc et la tâche suit. Il n'existe jamais qu'un seul exemplaire de chaque chose.",
    },
    companion: {
      title: "Chat",
      lead: "Zintra lui-même. Demande-lui avec des mots simples — il peut lire ton espace et le modifier pour toi.",
      point1: "« Qu'est-ce qui m'attend cette semaine ? », « Déplace le dentiste à vendredi », « Commence une note pour le voyage ».",
      point2: "Il fait le travail au lieu de le décrire : des tâches apparaissent, des notes s'écrivent, des dates bougent.",
      point3: "Il te montre ce qu'il a fait, pour que tu ne te demandes jamais ce qui a changé.",
    },
    folders: {
      title: "Projets",
      lead: "Pour quand une chose touche un peu à tout — un voyage, un client, un déménagement, une formation.",
      point1: "Un projet réunit les tâches, notes, dates, fichiers, liens et coûts qui vont ensemble.",
      point2: "Rien n'est copié. C'est la même tâche que dans Tâches, vue sous un autre angle.",
      point3: "Utile dès que tu te surprends à fouiller quatre pages pour une seule chose.",
    },
    layout: {
      eyebrow: "Onglets, divisions et groupes",
      title: "Plus d'une chose à la fois",
      lead: "Les pages s'ouvrent en onglets en haut, comme dans un navigateur. Au-delà, tu organises la fenêtre comme tu veux.",
      point1:
        "Fais glisser un onglet — ou une ligne de la barre latérale — vers le bord de la page et tu en as deux côte à côte. Ctrl + \\ le fait sans glisser, Ctrl + ⇧ + \\ divise plutôt vers le bas.",
      point2:
        "Dépose un onglet sur un autre et ils voyagent ensemble en groupe, pour passer d'une disposition entière à une autre depuis la barre de titre.",
      point3:
        "Rien ne se réinitialise quand tu changes de page. Reviens et la page est là où tu l'as laissée, au milieu de ce que tu faisais.",
    },
    hub: {
      eyebrow: "Le Hub",
      title: "Le Hub",
      lead: "Tout le reste de ce que Zintra sait faire, rangé à l'écart jusqu'à ce que tu en aies besoin.",
      point1: "Argent, habitudes, sessions de concentration, fiches, exécutions planifiées — chacun est une petite app.",
      point2: "Épingle celles que tu utilises et elles restent en haut ; les autres sont à un clic.",
      point3: "On va t'en proposer quelques-unes. Rien ici n'est activé sans ta demande.",
    },
  },
  suggestions: {
    eyebrow: "Avant de partir",
    title: "Quelques choses qui pourraient te convenir",
    lead: "D'après tes réponses. Décoche ce que tu préfères ne pas avoir — rien de tout cela n'est difficile à annuler, et tout se retrouve ensuite dans les Réglages.",
  },
  suggestion: {
    "pin-finance": {
      title: "Ajouter Finances à ton Hub",
      detail: "Une vue continue du mois — ce qui est dû, ce qui reste, ce qui dérive.",
    },
    "pin-focus": {
      title: "Ajouter Concentration à ton Hub",
      detail: "Réserve du temps pour travailler, et laisse Zintra tenir les distractions à distance pendant ce temps.",
    },
    "pin-habits": {
      title: "Ajouter Habitudes à ton Hub",
      detail: "Coche les petites choses du quotidien. En manquer une est permis ; il pardonne et continue.",
    },
    "pin-flashcards": { title: "Ajouter Fiches à ton Hub", detail: "Des paquets qui ramènent une carte juste avant que tu l'oublies." },
    "pin-checkins": { title: "Ajouter Pointages à ton Hub", detail: "Qui travaille quand, et les heures derrière." },
    "pin-automations": {
      title: "Ajouter Automatisations à ton Hub",
      detail: "Demande à Zintra de faire quelque chose selon un planning — un résumé du lundi, un rangement hebdomadaire.",
    },
    "pin-terminals": {
      title: "Ajouter Terminaux à ton Hub",
      detail: "Jusqu'à seize shells côte à côte, dans l'app. Zintra ne peut ni les lire ni y taper.",
    },
    "enable-mcp": {
      title: "Laisser un agent de code accéder à tes tâches et notes",
      detail:
        "Active le serveur MCP local de Zintra, pour que Claude Code et consorts puissent les lire et les écrire. Inactif tant que tu n'en connectes pas ; Réglages ▸ Serveur MCP donne les détails.",
    },
    "launch-at-login": {
      title: "Ouvrir Zintra au démarrage de l'ordinateur",
      detail: "Il s'ouvre discrètement, dans la zone de notification, prêt pour les raccourcis ci-dessous.",
    },
  },
  done: {
    eyebrow: "C'est tout",
    title: "Tu es prêt.",
    lead: "Quatre raccourcis valent la peine d'être retenus. Tout le reste se trouve en regardant.",
    search: { keys: "Ctrl + K", text: "Tout rechercher — une tâche, une note, une page par son nom." },
    chat: { keys: "Ctrl + L", text: "Ouvrir un chat avec Zintra où que tu sois." },
    quick: { keys: "Ctrl + Alt + O", text: "La saisie rapide : demande quelque chose sans quitter l'app où tu es." },
    areas: {
      keys: "F6",
      text: "F6 passe d'une zone à l'autre — barre latérale, onglets, page — et les flèches se déplacent dans une zone.",
    },
    didntTake: "Un ou deux n'ont pas pris — les Réglages les ont tous, et ils s'activent de la même façon à la main.",
    livesInSettings: "Cette visite se trouve dans Réglages ▸ Premiers pas si tu veux la revoir.",
  },
  settings: {
    theTour: "La visite",
    shortScreens: "{{n}} écrans courts, environ une minute. La revoir ne défait rien de ce que tu as configuré.",
    takeTheTour: "Faire la visite",
    whatYouToldUs: "Ce que tu nous as dit",
    nothingYet:
      "Rien pour l'instant — la visite pose deux questions au début et utilise les réponses pour suggérer quels extras valent la peine d'être activés.",
    timeSpentOn: "Temps surtout consacré à",
    notAnswered: "Sans réponse",
    keepingAnEye: "Sous surveillance",
    nothingExtra: "Rien de plus",
    onlyDecide: "Cela ne décide que des suggestions de la fin de la visite. Refais-la pour les changer.",
  },
};
