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
};
