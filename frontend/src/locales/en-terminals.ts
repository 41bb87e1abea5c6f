// English texts of the terminals page.
export const terminals = {
  page: {
    title: "Terminals",
    newTerminal: "+ New terminal",
    full: "{{count}} terminals are open here, as many as one tab holds. Close one to open another.",
    emptyTitle: "No terminals open",
    emptyBody:
      "Open up to {{count}} shells side by side — a dev server, a test watcher, an agent — and watch them all without leaving Zintra.",
    emptyPrivate: "Zintra can’t open, type into, or read these — they’re yours alone, and nothing here is saved or synced.",
    open: "Open a terminal",
    focus: "Focus this terminal",
    unfocus: "Show the other terminals",
    otherFolder: "Start in another folder",
    close: "Close this terminal",
    exited: "Exited with code {{code}}.",
    startAgain: "Start again",
  },
};
