import type { ResourceTree } from "../en";

export const files: ResourceTree["files"] = {
  page: {
    title: "Acceso a archivos",
    grant: "+ Conceder carpeta",
    grantLabel: "Conceder una carpeta",
    loading: "Cargando…",
    granted: "Carpetas concedidas",
    aliasNote: "cómo la llama Zintra",
    revokeLabel: "Revocar el acceso a {{alias}}",
    emptyTitle: "Zintra aún no puede llegar a ninguna carpeta de este ordenador.",
    emptyBody:
      "Concede una y podrá ordenarla por ti, sin tocar nada fuera de ella. Apruebas cada cambio antes de que ocurra, y puedes dejarlo todo como estaba después.",
    revokeTitle: "¿Dejar de permitir esta carpeta?",
    revokeMessage: "Zintra ya no podrá leer ni cambiar nada en {{path}}. No se elimina nada de lo que ya hay.",
    revokeConfirm: "Revocar",
  },
};
