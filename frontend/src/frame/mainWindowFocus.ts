// Whether the main window has the user's eye; the main window keeps it up to date and
// notices in any window read it to keep quiet about what the user is already watching.
import { createCell, parseFlag } from "../storage/cell";

export const mainWindowFocusedCell = createCell<boolean>({ key: "zintra.mainWindowFocused", defaultValue: true, parse: parseFlag });
