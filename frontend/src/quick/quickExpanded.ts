// Whether the quick window is open: the chat engine reads it to keep quiet
// about replies the user is already looking at.
import { createCell, parseFlag } from "../storage/cell";

export const quickExpandedCell = createCell<boolean>({ key: "zintra.quickExpanded", defaultValue: false, parse: parseFlag });
