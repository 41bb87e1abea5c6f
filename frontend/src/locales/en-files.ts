// English texts of the file access page.
export const files = {
  page: {
    title: "File access",
    grant: "+ Grant folder",
    grantLabel: "Grant a folder",
    loading: "Loading…",
    granted: "Granted folders",
    aliasNote: "what Zintra calls it",
    revokeLabel: "Revoke access to {{alias}}",
    emptyTitle: "Zintra cannot reach any folder on this computer yet.",
    emptyBody:
      "Grant one and it can tidy that folder for you — and nothing outside it. You approve every change before it happens, and you can put it all back afterwards.",
    revokeTitle: "Stop allowing this folder?",
    revokeMessage: "Zintra will no longer be able to read or change anything in {{path}}. Nothing already there is deleted.",
    revokeConfirm: "Revoke",
  },
};
