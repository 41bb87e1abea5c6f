// The editor's Markdown extension, set up so that a text read in and written
// out again means what it meant: soft line breaks next to inline marks stay,
// code fences outgrow the backticks inside, escapes stay escapes, headings of
// two lines stay one heading and lists keep their start and their bounds.
import { Extension, type AnyExtension } from "@tiptap/core";
import type { MarkdownSerializerState } from "@tiptap/pm/markdown";
import { Fragment, type Node as PMNode } from "@tiptap/pm/model";
import { Markdown } from "tiptap-markdown";
import { amidText } from "./inlineImages";
import { codeFence, escapeClosingHashes, escapeEntities } from "./markdownSyntax";

type State = MarkdownSerializerState & {
  out: string;
  atBlockStart: boolean;
  inTightList: boolean;
  inAutolink?: boolean;
  closed: PMNode | null;
  flushClose(size?: number): void;
  atBlank(): boolean;
  closeBlock(node: PMNode): void;
};
type NodeWriter = (state: State, node: PMNode, parent: PMNode, index: number) => void;
interface Parser {
  md: { use(plugin: unknown, ...options: unknown[]): unknown };
  normalizeBlocks(root: HTMLElement): void;
  normalizeInline(root: HTMLElement, content: string): void;
  normalizeDOM(root: HTMLElement, options: { inline?: boolean; content: string }): HTMLElement;
}
interface Serializer {
  nodes: Record<string, NodeWriter>;
}

// Inline elements: a line feed after one is a soft line break of the text.
const PHRASING = new Set(["A", "ABBR", "B", "CODE", "DEL", "EM", "I", "IMG", "MARK", "S", "SPAN", "STRONG", "SUB", "SUP", "U"]);

/**
 * The extension's own clean-up drops the line feed after every element, so
 * "**Milk**\nEggs" would read as "MilkEggs". The line feeds markdown-it leaves
 * after block elements still go; those after inline ones are the text's.
 */
function keepSoftBreaks(parser: Parser): void {
  parser.normalizeDOM = (root, { inline, content }) => {
    keepImagesInLine(parser, root);
    for (const element of root.querySelectorAll("*")) {
      const next = element.nextSibling;
      if (next?.nodeType !== Node.TEXT_NODE || PHRASING.has(element.tagName) || element.closest("pre")) continue;
      next.textContent = (next.textContent ?? "").replace(/^\n/, "");
    }
    markTightLists(root);
    if (inline) parser.normalizeInline(root, content);
    return root;
  };
}

/**
 * A list is tight when none of its own items holds a paragraph element (the
 * reader leaves those out of tight items). Paragraphs deeper down, in a quote
 * or a list inside an item, say nothing of this list.
 */
function markTightLists(root: HTMLElement): void {
  for (const list of root.querySelectorAll("ul, ol")) {
    if (!list.querySelector(":scope > li > p")) list.setAttribute("data-tight", "true");
  }
}

/**
 * The extension sets markdown-it up again before every parse, and a plugin
 * used again adds its rules again: an editor open for long would parse ever
 * slower. Each plugin is used once.
 */
function usePluginsOnce(parser: Parser): void {
  const { md } = parser;
  const use = md.use.bind(md);
  const used = new Set<unknown>();
  md.use = (plugin, ...options) => {
    if (used.has(plugin)) return md;
    used.add(plugin);
    return use(plugin, ...options);
  };
}

/**
 * The extension lifts every block element out of its paragraph, images
 * included. An image amid text stays where it is (the editor reads it as an
 * inline image); its source is hidden from the lifting and put back after.
 */
function keepImagesInLine(parser: Parser, root: HTMLElement): void {
  const inLine = [...root.querySelectorAll("img[src]")].filter(amidText);
  for (const image of inLine) (image.setAttribute("data-src", image.getAttribute("src")!), image.removeAttribute("src"));
  parser.normalizeBlocks(root);
  for (const image of inLine) (image.setAttribute("src", image.getAttribute("data-src")!), image.removeAttribute("data-src"));
}

const LINE_START_EXTRA = [
  // Leading white space would make an indented code block or be dropped: written as character references.
  [/^[ \t]+/, (space: string) => space.replace(/\t/g, "&#9;").replace(/ /g, "&#32;")],
  [/^(\d+)\)/, "$1\\)"],
  [/^(=+[ \t]*)$/, "\\$1"],
  [/^([ \t]*)(-+[ \t]*)$/, "$1\\$2"],
] as const;

/** One line of text escaped; a line of its own (after a soft break) also gets the escapes a line start needs. */
function escapeLine(state: State, line: string, atLineStart: boolean): string {
  let escaped = escapeEntities(state.esc(line, atLineStart)).replace(/</g, "&lt;").replace(/>/g, "&gt;");
  if (atLineStart) for (const [pattern, replacement] of LINE_START_EXTRA) escaped = escaped.replace(pattern, replacement as never);
  return escaped;
}

const writeText: NodeWriter = (state, node) => {
  const text = node.text ?? "";
  if (state.inAutolink) return state.text(text, false);
  // After a hard break the text starts a line of its own as well.
  const startsLine = state.atBlockStart || state.atBlank();
  const lines = text.split("\n").map((line, i) => escapeLine(state, line, i > 0 || startsLine));
  state.text(lines.join("\n"), false);
};

const writeCodeBlock: NodeWriter = (state, node) => {
  const code = node.textContent;
  const fence = codeFence(code);
  state.write(`${fence}${node.attrs.language ?? ""}\n`);
  if (code) {
    state.text(code, false);
    state.out += "\n";
  }
  state.write(fence);
  state.closeBlock(node);
};

/** The heading's inline content with its soft breaks as spaces, for a form that has room for one line only. */
function onOneLine(node: PMNode): PMNode {
  const children: PMNode[] = [];
  node.forEach((child) => children.push(child.isText ? node.type.schema.text(child.text!.replace(/\n/g, " "), child.marks) : child));
  return node.copy(Fragment.fromArray(children));
}

/** A heading of more than one line is written underlined (levels 1 and 2), which keeps its lines; others on one line. */
const writeHeading: NodeWriter = (state, node) => {
  const level = Number(node.attrs.level) || 1;
  if (level <= 2 && node.textContent.includes("\n")) {
    state.renderInline(node);
    state.ensureNewLine();
    state.write(level === 1 ? "===" : "---");
    state.closeBlock(node);
    return;
  }
  state.write(`${"#".repeat(level)} `);
  const contentStart = state.out.length;
  state.renderInline(onOneLine(node), false);
  state.out = state.out.slice(0, contentStart) + escapeClosingHashes(state.out.slice(contentStart));
  state.closeBlock(node);
};

/** How many lists of the same kind come right before this one. */
function adjacentSameLists(node: PMNode, parent: PMNode, index: number): number {
  let count = 0;
  while (index - count > 0 && parent.child(index - count - 1).type === node.type) count += 1;
  return count;
}

/**
 * Two lists next to each other stay two: the second gets the other marker and
 * one blank line (two would join them into one loose list).
 */
function startList(state: State, node: PMNode, parent: PMNode, index: number): boolean {
  const alternate = adjacentSameLists(node, parent, index) % 2 === 1;
  if (state.closed?.type === node.type) state.flushClose(2);
  return alternate;
}

const writeBulletList: NodeWriter = (state, node, parent, index) => {
  const marker = startList(state, node, parent, index) ? "*" : "-";
  state.renderList(node, "  ", () => `${marker} `);
};

const writeOrderedList: NodeWriter = (state, node, parent, index) => {
  const separator = startList(state, node, parent, index) ? ") " : ". ";
  const start = Number.isInteger(node.attrs.start) ? (node.attrs.start as number) : 1;
  const width = String(start + node.childCount - 1).length;
  state.renderList(node, " ".repeat(width + 2), (i) => `${String(start + i).padStart(width)}${separator}`);
};

/** Blocks that end the paragraph before them and leave no text to run on into the next line. */
const STANDS_ALONE = new Set(["heading", "codeBlock", "horizontalRule"]);

/**
 * Whether `next` may follow `previous` on the very next line of an item of a
 * tight list (a blank line between them would make the list loose). Lists
 * settle their own spacing; a paragraph after a quote or a paragraph would run on into it.
 */
function followsOnNextLine(previous: PMNode, next: PMNode): boolean {
  const name = next.type.name;
  if (name === "paragraph") return STANDS_ALONE.has(previous.type.name);
  if (name === "blockquote") return previous.type.name !== "blockquote";
  return STANDS_ALONE.has(name);
}

const writeListItem: NodeWriter = (state, node) => {
  node.forEach((child, _offset, index) => {
    if (index > 0 && state.inTightList && followsOnNextLine(node.child(index - 1), child)) state.flushClose(1);
    state.render(child, node, index);
  });
};

/** A rule; in a list item "___", which neither marker of a bullet nor a line above can turn into something else. */
const writeRule: NodeWriter = (state, node, parent) => {
  state.write(parent.type.name === "listItem" ? "___" : "---");
  state.closeBlock(node);
};

const WRITERS: Record<string, NodeWriter> = {
  listItem: writeListItem,
  horizontalRule: writeRule,
  text: writeText,
  codeBlock: writeCodeBlock,
  heading: writeHeading,
  bulletList: writeBulletList,
  orderedList: writeOrderedList,
};

/** The extension's serialiser with the writers above in place of its own for those nodes. */
function useFaithfulWriters(serializer: Serializer): void {
  const prototype = Object.getPrototypeOf(serializer) as object;
  const inherited = Object.getOwnPropertyDescriptor(prototype, "nodes")?.get;
  if (!inherited) return;
  Object.defineProperty(serializer, "nodes", { get: () => ({ ...inherited.call(serializer), ...WRITERS }) });
}

const MarkdownFidelity = Extension.create({
  name: "markdownFidelity",
  // After the Markdown extension, which makes its parser and serialiser before it creates.
  priority: 40,
  onBeforeCreate() {
    const storage = (this.editor.storage as unknown as { markdown: { parser: Parser; serializer: Serializer } }).markdown;
    usePluginsOnce(storage.parser);
    keepSoftBreaks(storage.parser);
    useFaithfulWriters(storage.serializer);
  },
});

/** Markdown in and out of an editor: no raw HTML, tight lists, and text that comes back as it went in. */
export const faithfulMarkdown = (): AnyExtension[] => [Markdown.configure({ html: false, tightLists: true }), MarkdownFidelity];
