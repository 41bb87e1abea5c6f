// Markdown in and out of the rich-text editor: the parser and serialiser are
// the editor's Markdown extension; this module keeps task lists in one
// canonical form and carries extra blank lines through a load and save.
import type { Editor, JSONContent } from "@tiptap/core";
import { DOMParser as PMDOMParser, type Node as PMNode } from "@tiptap/pm/model";

const LIST_LINE = /^\s*(?:[-*+]\s+(?:\[[ xX]\]\s+)?|\d+[.)]\s+)/;
const TASK_LINE = /^(\s*)(?:[-*+]|\d+[.)])\s+\[([ xX])\](?:\s+(.*)|\s*)$/;
const CONTINUATION_LINE = /^ {2,}\S/;
const BARE_TASK_LINE = /^\s*[-*+]\s+\[[ xX]\]\s*$/;
const BARE_TASK_TAIL = /^(\s*[-*+]\s+\[[ xX]\])(?:\s|\u00a0|&nbsp;)+$/;

const isBlank = (line: string) => line.trim() === "";
const isListLine = (line: string) => LIST_LINE.test(line);
const isTaskLine = (line: string) => TASK_LINE.test(line);
const isContinuation = (line: string) => CONTINUATION_LINE.test(line);

function canonicalTaskLine(line: string): string {
  const match = TASK_LINE.exec(line);
  if (!match) return line;
  const [, indent, box, text] = match;
  const mark = box === " " ? " " : "x";
  const rest = text ?? "";
  return rest.trim() === "" ? `${indent}- [${mark}]` : `${indent}- [${mark}] ${rest}`;
}

/** Task lines in one form, task lists kept tight, nothing after a bare task box. */
export function normalizeMarkdown(text: string): string {
  const lines = text.split("\n").map(canonicalTaskLine);
  const kept: string[] = [];
  for (let i = 0; i < lines.length; i += 1) {
    if (isBlank(lines[i])) {
      let above = kept.length - 1;
      while (above >= 0 && isContinuation(kept[above])) above -= 1;
      let below = i + 1;
      while (below < lines.length && isBlank(lines[below])) below += 1;
      const aboveIsTask = above >= 0 && !isBlank(kept[above]) && isTaskLine(kept[above]);
      const belowLine = lines[below];
      if (aboveIsTask && belowLine !== undefined && (isTaskLine(belowLine) || isContinuation(belowLine))) continue;
    }
    kept.push(lines[i]);
  }
  return kept.map((line) => line.replace(BARE_TASK_TAIL, "$1")).join("\n");
}

/** How many top-level blocks the Markdown text holds. */
export function countBlocks(text: string): number {
  const lines = text.split("\n");
  let count = 0;
  let i = 0;
  while (i < lines.length) {
    if (isBlank(lines[i])) {
      i += 1;
      continue;
    }
    count += 1;
    if (isListLine(lines[i])) {
      i += 1;
      for (;;) {
        while (i < lines.length && !isBlank(lines[i]) && (isListLine(lines[i]) || isContinuation(lines[i]))) i += 1;
        let next = i;
        while (next < lines.length && isBlank(lines[next])) next += 1;
        // Blank lines go on inside a list while an item or its indented content follows them.
        if (next > i && next < lines.length && (isListLine(lines[next]) || isContinuation(lines[next]))) i = next;
        else break;
      }
    } else {
      while (i < lines.length && !isBlank(lines[i])) i += 1;
    }
  }
  return count;
}

interface BlankRun {
  /** Top-level blocks before the run. */
  blocksBefore: number;
  extra: number;
}

/** Blank lines between two blocks, not inside one: a block cut there would count as two. */
function extraBlankRuns(text: string): BlankRun[] {
  const runs: BlankRun[] = [];
  const blocks = countBlocks(text);
  const pattern = /\n{3,}/g;
  for (let match = pattern.exec(text); match; match = pattern.exec(text)) {
    const before = text.slice(0, match.index);
    const after = text.slice(match.index + match[0].length);
    const blocksBefore = countBlocks(before);
    if (blocksBefore + countBlocks(after) > blocks) continue;
    runs.push({ blocksBefore, extra: match[0].length - 2 });
  }
  return runs;
}

const BLOCK_TAGS = new Set(["UL", "OL", "BLOCKQUOTE", "PRE", "HR", "H1", "H2", "H3", "H4", "H5", "H6", "TABLE", "P"]);

/** The text of a tight list item without the line feeds around it, which the item's blocks already stand for. */
function trimListItemText(root: HTMLElement): void {
  for (const item of root.querySelectorAll("li")) {
    const walker = item.ownerDocument.createTreeWalker(item, NodeFilter.SHOW_TEXT);
    const first = walker.nextNode();
    if (first?.textContent) first.textContent = first.textContent.replace(/^\s+/, "");
    for (const text of [...item.querySelectorAll("*"), item].flatMap((element) => [...element.childNodes])) {
      if (text.nodeType !== Node.TEXT_NODE) continue;
      const next = text.nextSibling;
      if (next instanceof HTMLElement && BLOCK_TAGS.has(next.tagName)) text.textContent = (text.textContent ?? "").replace(/\s+$/, "");
    }
  }
}

type MarkdownStorage = { parser: { parse(text: string): string }; serializer: { serialize(node: PMNode): string }; getMarkdown(): string };
const markdownOf = (editor: Editor) => (editor.storage as unknown as { markdown: MarkdownStorage }).markdown;

/** Normalised, with a mark after every empty task box so that the parser keeps it a task item. */
function prepareMarkdown(normalized: string): string {
  return normalized
    .split("\n")
    .map((line) => (BARE_TASK_LINE.test(line) ? `${line} &nbsp;` : line))
    .join("\n");
}

/** The parsed Markdown as a detached element, ready for the editor's own parser. */
function markdownToElement(editor: Editor, text: string, keepBlankLines = true): HTMLElement {
  const normalized = normalizeMarkdown(text);
  const root = document.createElement("div");
  root.innerHTML = markdownOf(editor).parser.parse(prepareMarkdown(normalized));
  trimListItemText(root);
  if (!keepBlankLines) return root;
  for (const run of extraBlankRuns(normalized).reverse()) {
    if (run.blocksBefore === 0) continue;
    const anchor = root.children[run.blocksBefore - 1];
    if (!anchor) continue;
    for (let k = 0; k < run.extra; k += 1) anchor.after(document.createElement("p"));
  }
  return root;
}

export const markdownToHtml = (editor: Editor, text: string): string => markdownToElement(editor, text).innerHTML;

/** The document for a Markdown text, parsed from the element without writing it out as HTML again. */
function markdownToDocument(editor: Editor, text: string, keepBlankLines = true): PMNode {
  return PMDOMParser.fromSchema(editor.schema).parse(markdownToElement(editor, text, keepBlankLines), FULL_WHITESPACE);
}

const FULL_WHITESPACE = { preserveWhitespace: "full" as const };

export function markdownToNodes(editor: Editor, text: string): JSONContent[] {
  return (markdownToDocument(editor, text).toJSON() as JSONContent).content ?? [];
}

/**
 * One top-level node as Markdown. A list that follows a list of its kind is
 * written as the second of a pair (the other marker), so that the two stay two
 * lists when the blocks are joined: an empty list of that kind stands in for the one before.
 */
export function nodeToMarkdown(editor: Editor, node: PMNode, followsSameList = false): string {
  const doc = editor.schema.topNodeType.create(null, followsSameList ? [node.type.create(node.attrs), node] : [node]);
  return normalizeMarkdown(markdownOf(editor).serializer.serialize(doc).replace(/\n+$/, ""));
}

const isEmptyParagraph = (node: PMNode) => node.type.name === "paragraph" && node.childCount === 0;

/**
 * Blocks' Markdown joined by blank lines, each empty block one more line feed:
 * the form that reads back as the same blocks, empty ones included.
 */
export function joinBlockMarkdown(pieces: readonly string[]): string {
  let out = "";
  let empties = 0;
  let started = false;
  for (const piece of pieces) {
    if (piece === "") {
      empties += 1;
      continue;
    }
    out += started ? `\n\n${"\n".repeat(empties)}${piece}` : `${"\n".repeat(empties)}${piece}`;
    started = true;
    empties = 0;
  }
  if (started && empties > 0) out += `\n\n${"\n".repeat(empties)}`;
  return out;
}

export function editorMarkdown(editor: Editor, preserveBlankLines = false): string {
  if (!preserveBlankLines) return normalizeMarkdown(markdownOf(editor).getMarkdown());
  const pieces: string[] = [];
  editor.state.doc.forEach((node) => pieces.push(isEmptyParagraph(node) ? "" : nodeToMarkdown(editor, node)));
  return normalizeMarkdown(joinBlockMarkdown(pieces));
}

/**
 * Puts a text in place of the content without reporting a change. It is not
 * an edit of the user's either, so undo never takes it away. An empty task
 * item is kept a task item here too, or it would come back as "[ ]" text.
 */
export function setEditorMarkdown(editor: Editor, text: string, preserveBlankLines = false): void {
  const chain = editor.chain().setMeta("addToHistory", false);
  // Line feeds inside a paragraph are soft breaks of the text, kept as written.
  chain.setContent(markdownToDocument(editor, text, preserveBlankLines).toJSON(), false, FULL_WHITESPACE).run();
}
