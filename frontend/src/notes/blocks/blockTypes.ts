// The block types of a note, registered in menu order.
import type { Editor, JSONContent } from "@tiptap/core";
import CodeBlock from "@tiptap/extension-code-block";
import Table from "@tiptap/extension-table";
import TableCell from "@tiptap/extension-table-cell";
import TableHeader from "@tiptap/extension-table-header";
import TableRow from "@tiptap/extension-table-row";
import { t } from "../../appearance/i18n";
import { Callout, FileNode, InlineImage, NoteImage, Toggle } from "../editor/noteNodes";
import { TableColumnLock } from "../editor/tableColumnLock";
import { MarkedTableView, TableOverflowSync } from "../editor/tableOverflow";
import { newId, type NoteBlock } from "../noteRecord";
import { registerBlockType } from "./blockRegistry";
import { fencedCode } from "../markdown/markdownSyntax";
import { imageMarkdown } from "./imageMarkdown";
import { applyColumnWidths, columnWidthsOf, NEW_TABLE_MARKDOWN, tableMarkdownFromJson } from "./tableBlocks";

const block = (type: string, props: Record<string, unknown> = {}): NoteBlock => ({ id: newId("b-"), type, props });
const text = (value: unknown) => (typeof value === "string" ? value : "");
const isObject = (value: unknown): value is JSONContent => typeof value === "object" && value !== null && !Array.isArray(value);

export const CODE_LANGUAGES = [
  ["", "Plain text"],
  ["javascript", "JavaScript"],
  ["typescript", "TypeScript"],
  ["python", "Python"],
  ["rust", "Rust"],
  ["go", "Go"],
  ["json", "JSON"],
  ["html", "HTML"],
  ["css", "CSS"],
  ["bash", "Shell"],
  ["sql", "SQL"],
  ["markdown", "Markdown"],
] as const;

export const NoteTable = Table.configure({ allowTableNodeSelection: true, resizable: true, cellMinWidth: 100, View: MarkedTableView });

const newCallout = (): JSONContent => ({ type: "callout", attrs: { emoji: "💡" }, content: [{ type: "paragraph" }] });
const newToggle = (): JSONContent => ({ type: "toggle", attrs: { summary: "", open: true }, content: [{ type: "paragraph" }] });

const insertNode = (content: JSONContent) => (editor: Editor) => {
  editor.chain().focus().insertContent(content).run();
};

function tableMenu(editor: Editor, refresh: () => void) {
  const run = (action: () => boolean) => () => {
    action();
    requestAnimationFrame(refresh);
  };
  const chain = () => editor.chain().focus();
  return [
    { id: "row-above", label: t("notes:tableblock.insertRowAbove"), onSelect: run(() => chain().addRowBefore().run()) },
    { id: "row-below", label: t("notes:tableblock.insertRowBelow"), onSelect: run(() => chain().addRowAfter().run()) },
    { id: "col-left", label: t("notes:tableblock.insertColumnLeft"), onSelect: run(() => chain().addColumnBefore().run()) },
    { id: "col-right", label: t("notes:tableblock.insertColumnRight"), onSelect: run(() => chain().addColumnAfter().run()) },
    { id: "table-sep", type: "separator" as const },
    { id: "del-row", label: t("notes:tableblock.deleteRow"), onSelect: run(() => chain().deleteRow().run()) },
    { id: "del-col", label: t("notes:tableblock.deleteColumn"), onSelect: run(() => chain().deleteColumn().run()) },
  ];
}

/** What the File entry of the slash menu does; the editor component sets it, since it needs the file chooser. */
export const fileInsertion: { run: (editor: Editor) => void } = { run: () => {} };

export function registerNoteBlockTypes(): void {
  registerBlockType({
    type: "markdown",
    label: "Text",
    createDefault: () => block("markdown", { text: "" }),
    toMarkdown: (b) => text(b.props?.text),
  });
  registerBlockType({
    type: "divider",
    label: "Divider",
    icon: "—",
    keywords: ["hr", "rule", "separator", "line"],
    createDefault: () => block("divider"),
    toMarkdown: () => "---",
    nodeNames: ["horizontalRule"],
    fromNode: (_node, context) => ({ id: context.newId(), type: "divider", props: {} }),
    insert: (editor) => editor.chain().focus().setHorizontalRule().run(),
  });
  registerBlockType({
    type: "image",
    label: "Image",
    icon: "IMG",
    keywords: ["picture", "photo", "img"],
    createDefault: () => block("image", { src: "", alt: "", title: "", width: null }),
    toMarkdown: (b) => imageMarkdown(b.props ?? {}),
    nodeNames: ["image"],
    fromNode: (node, context) => ({
      id: context.newId(),
      type: "image",
      props: {
        src: text(node.attrs.src),
        alt: text(node.attrs.alt),
        title: text(node.attrs.title),
        width: typeof node.attrs.width === "number" ? node.attrs.width : null,
      },
    }),
    toDoc: (b) =>
      text(b.props?.src).trim()
        ? {
            type: "image",
            attrs: {
              src: text(b.props.src),
              alt: text(b.props.alt) || null,
              title: text(b.props.title) || null,
              width: typeof b.props.width === "number" ? b.props.width : null,
            },
          }
        : null,
    extensions: [NoteImage, InlineImage],
    insert: insertNode({ type: "image", attrs: { src: null } }),
  });
  registerBlockType({
    type: "file",
    label: "File",
    icon: "DOC",
    keywords: ["attachment", "attach", "document", "pdf", "upload"],
    createDefault: () => block("file", { attachmentId: "", name: "", mime: "", sizeBytes: 0 }),
    toMarkdown: (b) => (text(b.props?.attachmentId) ? `[Attachment: ${text(b.props.name)}]` : ""),
    nodeNames: ["file"],
    fromNode: (node, context) => ({
      id: context.newId(),
      type: "file",
      props: {
        attachmentId: text(node.attrs.attachmentId),
        name: text(node.attrs.name),
        mime: text(node.attrs.mime),
        sizeBytes: Number(node.attrs.sizeBytes) || 0,
      },
    }),
    toDoc: (b) =>
      text(b.props?.attachmentId)
        ? {
            type: "file",
            attrs: {
              attachmentId: text(b.props.attachmentId),
              name: text(b.props.name),
              mime: text(b.props.mime),
              sizeBytes: Number(b.props.sizeBytes) || 0,
            },
          }
        : null,
    extensions: [FileNode],
    insert: (editor) => fileInsertion.run(editor),
  });
  registerBlockType({
    type: "noteLink",
    label: "Link to note",
    icon: "[[ ]]",
    keywords: ["mention", "reference", "wiki", "backlink", "connect"],
    createDefault: () => block("noteLink"),
    toMarkdown: () => "",
  });
  for (const [type, make, keywords, icon, label] of [
    ["callout", newCallout, ["note", "tip", "warning", "info", "aside"], "💡", "Callout"],
    ["toggle", newToggle, ["collapse", "collapsible", "details", "accordion", "expand"], "▸", "Toggle"],
  ] as const) {
    registerBlockType({
      type,
      label,
      icon,
      keywords: [...keywords],
      createDefault: () => block(type, { json: make(), markdown: "" }),
      toMarkdown: (b) => text(b.props?.markdown),
      nodeNames: [type],
      fromNode: (node, context) => ({ id: context.newId(), type, props: { json: node.toJSON(), markdown: context.serialize(node) } }),
      toDoc: (b) => (isObject(b.props?.json) ? (b.props.json as JSONContent) : make()),
      extensions: [type === "callout" ? Callout : Toggle],
      insert: insertNode(make()),
    });
  }
  registerBlockType({
    type: "code",
    label: "Code",
    icon: "</>",
    keywords: ["snippet", "pre", "fence"],
    createDefault: () => block("code", { text: "", language: "" }),
    toMarkdown: (b) => fencedCode(text(b.props?.text), text(b.props?.language)),
    extensions: [CodeBlock],
    insert: (editor) => editor.chain().focus().setCodeBlock().run(),
  });
  registerBlockType({
    type: "table",
    label: "Table",
    icon: "TBL",
    keywords: ["grid", "spreadsheet", "rows", "columns"],
    createDefault: () => block("table", { json: null, markdown: NEW_TABLE_MARKDOWN }),
    toMarkdown: (b) => {
      const stored = text(b.props?.markdown).trim();
      if (stored && stored !== "[table]") return text(b.props.markdown);
      return isObject(b.props?.json) ? tableMarkdownFromJson(b.props.json as JSONContent) : NEW_TABLE_MARKDOWN;
    },
    nodeNames: ["table"],
    fromNode: (node, context) => {
      const json = node.toJSON() as JSONContent;
      const serialized = context.serialize(node);
      const props: Record<string, unknown> = { json, markdown: serialized.trim() === "[table]" ? tableMarkdownFromJson(json) : serialized };
      const colwidths = columnWidthsOf(json);
      if (colwidths) props.colwidths = colwidths;
      return { id: context.newId(), type: "table", props };
    },
    toDoc: (b) => (isObject(b.props?.json) && (b.props.json as JSONContent).type === "table" ? (b.props.json as JSONContent) : null),
    postParse: (nodes, b) => applyColumnWidths(nodes, b.props?.colwidths),
    extensions: [NoteTable, TableRow, TableHeader, TableCell, TableOverflowSync, TableColumnLock],
    insert: (editor) => editor.chain().focus().insertTable({ rows: 3, cols: 3, withHeaderRow: true }).run(),
    contextMenuItems: ({ editor, refresh }) => tableMenu(editor, refresh),
  });
}

registerNoteBlockTypes();
