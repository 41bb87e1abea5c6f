import type { ResourceTree } from "../en";

export const files: ResourceTree["files"] = {
  page: {
    title: "Accesso ai file",
    grant: "+ Concedi cartella",
    grantLabel: "Concedi una cartella",
    loading: "Caricamento…",
    granted: "Cartelle concesse",
    aliasNote: "come la chiama Zintra",
    revokeLabel: "Revoca l'accesso a {{alias}}",
    emptyTitle: "Zintra non può ancora raggiungere nessuna cartella su questo computer.",
    emptyBody:
      "Concedine una e potrà riordinarla per te, senza toccare nulla al di fuori. Approvi ogni modifica prima che avvenga, e puoi rimettere tutto com'era dopo.",
    revokeTitle: "Non consentire più questa cartella?",
    revokeMessage: "Zintra non potrà più leggere né modificare nulla in {{path}}. Nulla di ciò che c'è viene eliminato.",
    revokeConfirm: "Revoca",
  },
  history: {
    title: "Attività recenti",
    empty:
      "Non è ancora stato eseguito nulla. Tutto ciò che Zintra fa in una cartella concessa viene registrato qui, e può essere annullato.",
    stopped: "Interrotto",
    undone: "Annullato",
    steps_one: "{{count}} passaggio",
    steps_many: "{{count}} passaggi",
    steps_other: "{{count}} passaggi",
    details: "Dettagli",
    hide: "Nascondi",
    undo: "Annulla",
    undoing: "Annullamento…",
    undoFailed_one: "Ripristinato quanto possibile. {{count}} elemento non è stato rimesso al suo posto: {{reasons}}",
    undoFailed_many: "Ripristinato quanto possibile. {{count}} elementi non sono stati rimessi al loro posto: {{reasons}}",
    undoFailed_other: "Ripristinato quanto possibile. {{count}} elementi non sono stati rimessi al loro posto: {{reasons}}",
  },
  widget: {
    checking: "Controllo delle cartelle aperte…",
    none: "Nessuna cartella concessa: Zintra non può raggiungere questo computer.",
    folders_one: "cartella che Zintra può riordinare",
    folders_many: "cartelle che Zintra può riordinare",
    folders_other: "cartelle che Zintra può riordinare",
    nothingRan: "Non è ancora stato eseguito nulla.",
    undone: "annullato",
    stopped: "interrotto",
    done: "completato",
  },
};
