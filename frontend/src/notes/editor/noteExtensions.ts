// The editor set of a note: the usual nodes, task lists, safe links, Markdown,
// the heading outline and every block type's own extensions.
import type { AnyExtension } from "@tiptap/core";
import Placeholder from "@tiptap/extension-placeholder";
import { ChecklistItem } from "./checklistItem";
import { ListItem } from "./listItem";
import TaskList from "@tiptap/extension-task-list";
import StarterKit from "@tiptap/starter-kit";
import { faithfulMarkdown } from "../markdown/markdownFidelity";
import { blockExtensions } from "../blocks/blockRegistry";
import "../blocks/blockTypes";
import { HeadingOutline } from "./headingOutline";
import { NoteLink } from "./noteLinks";

interface Options {
  collaborative?: boolean;
  placeholder?: string;
  /** Extensions that replace the block types' own ones of the same name (their views). */
  replacing?: AnyExtension[];
  extra?: AnyExtension[];
}

export function noteExtensions({ collaborative = false, placeholder, replacing = [], extra = [] }: Options = {}): AnyExtension[] {
  const replaced = new Set(replacing.map((extension) => extension.name));
  return [
    StarterKit.configure({ codeBlock: false, listItem: false, ...(collaborative ? { history: false } : {}) }),
    ListItem,
    TaskList,
    ChecklistItem,
    NoteLink,
    ...faithfulMarkdown(),
    ...(placeholder ? [Placeholder.configure({ placeholder, showOnlyCurrent: true })] : []),
    HeadingOutline,
    ...blockExtensions().filter((extension) => !replaced.has(extension.name)),
    ...replacing,
    ...extra,
  ];
}
