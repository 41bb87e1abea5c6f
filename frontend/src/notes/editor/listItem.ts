// The item of a bullet or numbered list. Markdown lets an item begin with any
// block ("- # Title", "1. ```"); an item that had to begin with a paragraph
// would lift such a block out of its list.
import { ListItem as BaseListItem } from "@tiptap/extension-list-item";

export const ListItem = BaseListItem.extend({ content: "block+" });
