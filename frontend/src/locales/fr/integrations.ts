import type { ResourceTree } from "../en";

export const integrations: ResourceTree["integrations"] = {
  card: {
    comingSoon: "Bientôt disponible",
    working: "En cours…",
    finishInBrowser: "Termine dans le navigateur",
    connected: "Connecté",
    accounts: " · {{count}} comptes",
    plusConnect: "+ Connecter",
    connect: "Connecter",
    addAnother: "Ajouter un autre compte",
    disconnect: "Déconnecter {{name}}",
    pinToHub: "Épingler au hub",
    unpinFromHub: "Retirer du hub",
    pinned: "Épinglé",
  },
  sheet: {
    subtitle: "Connecte autant de boîtes aux lettres que tu veux. Zintra les lit pour le chat et les synthèses.",
    connected: "Connectées · {{count}}",
    disconnect: "Déconnecter",
    addAnother: "En ajouter une autre",
    optional: "{{label}} (facultatif)",
    portHint: "Laisse vide pour le port IMAPS standard, 993.",
    serverDetected: "Paramètres du serveur détectés automatiquement",
    serverFromAddress: "Les paramètres du serveur se remplissent à partir de l'adresse",
    editManually: "Modifier à la main",
    readOnlyNote:
      "Zintra ne fait que lire ton courrier : il n'envoie, ne déplace et ne supprime jamais rien. Le mot de passe d'application que tu fournis donne cependant un accès complet à cette boîte, alors révoque-le chez ton fournisseur si tu la déconnectes un jour.",
    keepOpen: "Garder ce formulaire ouvert pour en ajouter d'autres",
    cancel: "Annuler",
    connectAccount: "Connecter le compte",
    verifying: "Vérification…",
  },
  help: {
    title: "Tu utilises Gmail ? Il te faut un mot de passe d'application",
    titleHighlighted: "Gmail exige un mot de passe d'application",
    turnOn: "Active la",
    twoStep: "validation en deux étapes",
    twoStepTail: "— Google ne propose des mots de passe d'application qu'aux comptes qui l'ont activée.",
    open: "Ouvre",
    appPasswords: "Mots de passe des applications",
    nameIt: ", nomme-le ",
    createIt: " et crée-le.",
    paste:
      "Colle ci-dessus le mot de passe de 16 caractères. Google l'affiche en quatre groupes : les espaces n'ont pas d'importance, Zintra les retire.",
    fullAddress: "Utilise ton adresse Gmail complète comme e-mail. Le serveur et le port se remplissent tout seuls.",
  },
};
