// The pop-up that tells a user away from the window that a terminal finished.
import { t } from "../appearance/i18n";
import { logFailure } from "../bridge/commands";
import { showQuickNotice } from "../notifications/notifications";
import { quickExpandedCell } from "../quick/quickExpanded";
import { mainWindowFocusedCell } from "../frame/mainWindowFocus";

/** Pops a notice for the pane, unless the user is looking at the main or the quick window. */
export function noticeFinished(paneId: string, title: string, folder: string): void {
  if (mainWindowFocusedCell.read() || quickExpandedCell.read()) return;
  const where = folder.trim();
  logFailure(
    showQuickNotice({
      id: `terminal-${paneId}-${Date.now()}`,
      title,
      message: where ? t("terminals:notice.finishedIn", { folder: where }) : t("terminals:notice.finished"),
      centerKind: "terminal",
      centerSource: { kind: "page", id: "terminals" },
    }),
    "pop terminal notification",
  );
}
