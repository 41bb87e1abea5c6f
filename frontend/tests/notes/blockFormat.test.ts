import { execFileSync } from "node:child_process";
import { Editor } from "@tiptap/core";
import { afterAll, describe, expect, it } from "vitest";
import { blocksFromNote, blocksToBody, blocksToDoc, docToBlocks } from "../../src/notes/blocks/blockDocument";
import { imageMarkdown } from "../../src/notes/blocks/imageMarkdown";
import { repairTableBlocks, tableMarkdownFromJson } from "../../src/notes/blocks/tableBlocks";
import { moveUnit, unitsOf } from "../../src/notes/editor/blockUnits";
import { outlineOf } from "../../src/notes/editor/headingOutline";
import { noteExtensions } from "../../src/notes/editor/noteExtensions";
import { editorMarkdown, normalizeMarkdown, setEditorMarkdown } from "../../src/notes/markdown/markdownConversion";
import { fieldExtensions } from "../../src/notes/MarkdownField";
import type { NoteBlock } from "../../src/notes/noteRecord";

const editor = new Editor({ extensions: noteExtensions() });
afterAll(() => editor.destroy());

const md = (text: string): NoteBlock => ({ id: `b-${text.length}`, type: "markdown", props: { text } });

/** Loads blocks into the editor and reads them back as blocks. */
function roundTrip(blocks: NoteBlock[]): NoteBlock[] {
  editor.commands.setContent(blocksToDoc(editor, blocks), false);
  return docToBlocks(editor);
}

/** GitHub-flavoured Markdown as an outside parser renders it. */
const cmark = (text: string) =>
  execFileSync("cmark-gfm", ["-e", "table", "-e", "tasklist", "-e", "strikethrough", "-e", "autolink"], { input: text }).toString();

describe("Markdown normalisation", () => {
  it.each([
    ["* [X] done", "- [x] done"],
    ["3. [ ]", "- [ ]"],
    ["- [ ] a\n\n- [ ] b", "- [ ] a\n- [ ] b"],
    ["- [ ] a\n\nParagraph", "- [ ] a\n\nParagraph"],
    ["- [ ] &nbsp;", "- [ ]"],
    ["  - [x]   indented", "  - [x] indented"],
  ])("%j reads as %j", (input, expected) => {
    expect(normalizeMarkdown(input)).toBe(expected);
  });
});

describe("Markdown through the editor", () => {
  it.each([
    "# Title\n\nSome **bold**, *italic*, ~~struck~~ and `code`.",
    "- one\n- two\n  - nested\n- three",
    "1. first\n2. second",
    "- [ ] open task\n- [x] done task",
    "> quoted line",
    "```js\nconst a = 1;\n```",
    "| A | B |\n| --- | --- |\n| 1 | 2 |",
    "A [link](https://example.com), <https://x.org> and mail@example.com.\n\n![pic](https://example.com/a.png)",
    "---",
  ])("keeps the meaning of %j (checked by cmark-gfm)", (text) => {
    setEditorMarkdown(editor, text);
    const out = editorMarkdown(editor);
    expect(cmark(out)).toBe(cmark(text));
    setEditorMarkdown(editor, out);
    expect(editorMarkdown(editor)).toBe(out);
  });

  it("keeps extra blank lines between paragraphs, and not between list items", () => {
    setEditorMarkdown(editor, "A\n\n\n\nB", true);
    expect(editor.getJSON().content?.map((node) => node.content?.length ?? 0)).toEqual([1, 0, 0, 1]);
    expect(editorMarkdown(editor, true)).toBe("A\n\n\n\nB");
    setEditorMarkdown(editor, "- a\n\n\n- b", true);
    expect(editor.getJSON().content?.filter((node) => node.type === "paragraph")).toEqual([]);
  });

  it("keeps an empty task item through a load and save", () => {
    setEditorMarkdown(editor, "- [ ] first\n- [ ]", true);
    expect(editorMarkdown(editor, true)).toBe("- [ ] first\n- [ ]");
  });
});

describe("Markdown that comes back meaning the same, through a note's blocks and through a field", () => {
  const field = new Editor({ extensions: fieldExtensions() });
  afterAll(() => field.destroy());
  const throughNote = (text: string) => blocksToBody(roundTrip(blocksFromNote({ body: text })));
  const throughField = (text: string) => {
    setEditorMarkdown(field, text);
    return editorMarkdown(field);
  };

  it.each([
    ["a line break after bold", "**Milk**\nEggs"],
    ["a line break after italic, strike and code", "*a*\nb ~~c~~\nd `e`\nf"],
    ["two links on two lines", "Call [Anna](https://a.example)\n[Ben](https://b.example)"],
    ["a code block holding a fence", "````\n```js\nx\n```\n````"],
    ["a code block holding a longer fence", "``````md\n`````\n``````"],
    ["an escaped character reference", "Price \\&euro; 5 and \\&#35;"],
    ["a heading ending in escaped hashes", "### foo \\###"],
    ["a heading of two lines", "Foo *bar\nbaz*\n===="],
    ["block content inside list items", "- a\n\n  ```\n  code\n  ```\n\n  > quote\n\n  ***\n- b"],
    ["link and image titles", '[a](https://x.example "Link title") ![b](https://x.example/b.png "Image title")'],
    ["an image inside a paragraph", "Before ![pic](https://x.example/p.png) after"],
    ["a list starting at 0", "0. zero\n1. one"],
    ["two adjacent lists with different bullets", "- a\n- b\n+ c\n+ d\n- e"],
    ["two adjacent numbered lists", "1. a\n2. b\n3) c"],
    ["a heading first in a list item", "- # Title\n- ## Sub\n  text"],
    ["a code block first in a numbered list item", "1. ```\n   code\n   ```\n2. b"],
    ["a quote and a rule first in list items", "- > quoted\n- ***\n- b"],
    ["a heading and a paragraph in an item of a tight list", "- # Foo\n- Bar\n  ---\n  baz"],
    ["a quote and code under the text of a tight item", "- a\n  > b\n  ```\n  c\n  ```\n- d"],
    ["a tight list around a loose one", "- a\n  - b\n\n    c\n- d"],
    ["blank lines inside a list item", "- foo\n\n\n  bar\n- ```\n  b\n\n\n  ```"],
    ["a line start after a hard break", "a\\\n1\\) b\\\n\\# c  \n\\- d"],
  ])("keeps %s", (_name, text) => {
    for (const path of [throughNote, throughField]) {
      const once = path(text);
      expect(cmark(once), once).toBe(cmark(text));
      expect(path(once)).toBe(once);
    }
  });

  it("writes a code block's fence longer than any backtick run inside, so saves never cut it", () => {
    const block: NoteBlock = { id: "b-code", type: "code", props: { language: "md", text: "```js\nx\n```\n`````" } };
    const body = blocksToBody([block]);
    expect(body).toBe("``````md\n```js\nx\n```\n`````\n``````");
    expect(cmark(body)).toBe('<pre><code class="language-md">```js\nx\n```\n`````\n</code></pre>\n');
  });

  it("keeps blank lines between paragraphs the same over many saves", () => {
    let body = "aaa\n\n\n\nbbb";
    for (let save = 0; save < 3; save += 1) body = throughNote(body);
    expect(body).toBe("aaa\n\n\n\nbbb");
  });
});

describe("block format", () => {
  it("opens a note without blocks as one text block and derives the body from blocks", () => {
    const blocks = blocksFromNote({ body: "Hello **there**" });
    expect(blocks).toMatchObject([{ type: "markdown", props: { text: "Hello **there**" } }]);
    const saved = roundTrip(blocks);
    expect(blocksToBody(saved)).toBe("Hello **there**");
  });

  it("gives no node for an image without a source or a file without an attachment", () => {
    const doc = blocksToDoc(editor, [
      { id: "1", type: "image", props: { src: " " } },
      { id: "2", type: "file", props: { attachmentId: "" } },
    ]);
    expect(doc.content).toEqual([{ type: "paragraph" }]);
  });

  it("keeps images, files, callouts and toggles through the editor", () => {
    const blocks: NoteBlock[] = [
      { id: "1", type: "image", props: { src: "zintra-attachment://a1", alt: "Chart", title: "", width: 320 } },
      { id: "2", type: "file", props: { attachmentId: "a2", name: "report.pdf", mime: "application/pdf", sizeBytes: 1536 } },
      {
        id: "3",
        type: "callout",
        props: {
          json: {
            type: "callout",
            attrs: { emoji: "📌" },
            content: [{ type: "paragraph", content: [{ type: "text", text: "Pinned thought" }] }],
          },
        },
      },
    ];
    const back = roundTrip(blocks);
    expect(back.map((block) => block.type)).toEqual(["image", "file", "callout"]);
    expect(back[0].props).toMatchObject({ src: "zintra-attachment://a1", alt: "Chart", width: 320 });
    expect(back[1].props).toEqual({ attachmentId: "a2", name: "report.pdf", mime: "application/pdf", sizeBytes: 1536 });
    expect(back[2].props.markdown).toBe("> 📌 Pinned thought");
    expect(blocksToBody(back)).toBe("![Chart](zintra-attachment://a1)\n\n[Attachment: report.pdf]\n\n> 📌 Pinned thought");
  });

  it("stores a code block as a fenced text block", () => {
    const back = roundTrip([{ id: "c", type: "code", props: { text: "x = 1", language: "python" } }]);
    expect(back).toMatchObject([{ type: "markdown", props: { text: "```python\nx = 1\n```" } }]);
  });

  it("escapes image text, address and title", () => {
    expect(imageMarkdown({ src: " a.png ", alt: "[x]", title: 'say "hi"' })).toBe('![\\[x\\]](a.png "say \\"hi\\"")');
    expect(imageMarkdown({ src: "my pic (1).png", alt: "a\\b" })).toBe("![a\\\\b](my%20pic%20%281%29.png)");
    expect(imageMarkdown({ src: "", alt: "x" })).toBe("");
  });

  it("numbers outline ids over every heading and lists levels 1 to 3", () => {
    setEditorMarkdown(editor, "# One\n\n#### Deep\n\n## Two");
    expect(outlineOf(editor.state.doc)).toEqual([
      { id: "h-0", level: 1, text: "One" },
      { id: "h-2", level: 2, text: "Two" },
    ]);
  });
});

describe("tables", () => {
  it("repair a table kept as one block per row", () => {
    const blocks = [md("| A | B |"), md("| --- | --- |"), md("| 1 | 2 |"), md("after")];
    const repaired = repairTableBlocks(blocks);
    expect(repaired.map((block) => block.props.text)).toEqual(["| A | B |\n| --- | --- |\n| 1 | 2 |", "after"]);
    expect(repaired[0].id).toBe(blocks[0].id);
  });

  it.each([
    ["a well-formed table", [md("| A |\n| --- |\n| 1 |")]],
    ["a single row", [md("| only |")]],
    ["two complete tables", [md("| A |\n| --- |\n| 1 |"), md("| B |\n| --- |\n| 2 |")]],
  ])("leave %s as it is", (_name, blocks) => {
    expect(repairTableBlocks(blocks)).toBe(blocks);
  });

  it("drop a block of delimiters only and keep escaped pipes in one cell", () => {
    expect(repairTableBlocks([md("| --- |"), md("x")]).map((block) => block.props.text)).toEqual(["x"]);
    const repaired = repairTableBlocks([md("| a \\| b | c |"), md("| 1 | 2 |")]);
    expect(repaired[0].props.text).toBe("| a \\| b | c |\n| --- | --- |\n| 1 | 2 |");
  });

  it("write Markdown from table JSON, escaping pipes and using the header row only when it is one", () => {
    const cell = (type: string, text: string) => ({
      type,
      content: [{ type: "paragraph", content: text ? [{ type: "text", text }] : [] }],
    });
    const row = (...cells: object[]) => ({ type: "tableRow", content: cells });
    expect(
      tableMarkdownFromJson({
        type: "table",
        content: [row(cell("tableHeader", "H|1"), cell("tableHeader", "H2")), row(cell("tableCell", "a"), cell("tableCell", ""))],
      }),
    ).toBe("| H\\|1 | H2 |\n| --- | --- |\n| a |  |");
    expect(tableMarkdownFromJson({ type: "table", content: [row(cell("tableCell", "a"), cell("tableCell", "b"))] })).toBe(
      "|  |  |\n| --- | --- |\n| a | b |",
    );
  });

  it("come back from the editor as one table block with its Markdown", () => {
    const back = roundTrip([md("| A | B |\n| --- | --- |\n| 1 | 2 |")]);
    expect(back).toMatchObject([{ type: "table", props: { markdown: "| A | B |\n| --- | --- |\n| 1 | 2 |" } }]);
  });
});

describe("links from stored notes", () => {
  const linked = (href: string): NoteBlock => ({
    id: "l",
    type: "callout",
    props: {
      json: {
        type: "callout",
        attrs: { emoji: "💡" },
        content: [{ type: "paragraph", content: [{ type: "text", text: "go", marks: [{ type: "link", attrs: { href } }] }] }],
      },
    },
  });

  it.each(["javascript:alert(1)", "JAVASCRIPT:alert(1)", " data:text/html,x", "file:///etc/passwd", "vbscript:x"])(
    "render %j without a target",
    (href) => {
      editor.commands.setContent(blocksToDoc(editor, [linked(href)]), false);
      const anchor = editor.view.dom.querySelector("a");
      expect(anchor?.hasAttribute("href")).toBe(false);
      expect(editor.getHTML()).not.toMatch(/href=/);
    },
  );

  it.each(["https://x.org", "mailto:a@b.org", "tel:+391234", "#top", "/notes", "zintra-note:n-1"])("keep %j", (href) => {
    editor.commands.setContent(blocksToDoc(editor, [linked(href)]), false);
    expect(editor.view.dom.querySelector("a")?.getAttribute("href")).toBe(href);
  });

  it("marks note links and opens them without a new window", () => {
    editor.commands.setContent(blocksToDoc(editor, [linked("zintra-note:n-1")]), false);
    const anchor = editor.view.dom.querySelector("a");
    expect(anchor?.getAttribute("data-note-link")).toBe("true");
    expect(anchor?.hasAttribute("target")).toBe(false);
  });
});

describe("moving blocks", () => {
  const item = (text: string) => ({ type: "listItem", content: [{ type: "paragraph", content: [{ type: "text", text }] }] });
  const para = (text: string) => ({ type: "paragraph", content: [{ type: "text", text }] });
  const doc = { type: "doc", content: [para("intro"), { type: "bulletList", content: [item("a"), item("b"), item("c")] }] };

  it("splits a list when its second item goes above it, and joins it again when it comes back", () => {
    const moved = moveUnit(doc, 2, 0);
    expect(moved?.content?.map((node) => node.type)).toEqual(["bulletList", "paragraph", "bulletList"]);
    expect(moved?.content?.[0].content).toEqual([item("b")]);
    expect(moved?.content?.[2].content).toEqual([item("a"), item("c")]);
    expect(moveUnit(moved!, 0, 3)).toEqual(doc);
  });

  it("moves nothing onto its own place or out of range", () => {
    expect(moveUnit(doc, 1, 1)).toBeNull();
    expect(moveUnit(doc, 1, 2)).toBeNull();
    expect(moveUnit(doc, 9, 0)).toBeNull();
    expect(unitsOf(doc)).toHaveLength(4);
  });
});
