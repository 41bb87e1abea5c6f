// Whether the notification window's page is up and listening. Its page loads only
// when the window is first shown, which takes longer than the pause a sender waits:
// senders wait for this flag, so the first notice of a run is not sent into nothing.
import { createCell, parseFlag } from "../storage/cell";

export const noticeWindowReadyCell = createCell<boolean>({ key: "zintra.notificationWindowReady", defaultValue: false, parse: parseFlag });

/**
 * The main window's page loads before any overlay's: a flag left by an earlier run
 * that ended without unloading is dropped then.
 */
export const forgetNoticeWindowOfEarlierRun = () => noticeWindowReadyCell.remove();
