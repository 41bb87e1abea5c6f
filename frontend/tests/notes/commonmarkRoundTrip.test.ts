// Every CommonMark example through both ways text is
// kept as Markdown: a note's blocks and a Markdown field. An outside renderer
// tells whether the text still means the same.
import { execFile } from "node:child_process";
import { createRequire } from "node:module";
import { Editor } from "@tiptap/core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { blocksFromNote, blocksToBody, blocksToDoc, docToBlocks } from "../../src/notes/blocks/blockDocument";
import { noteExtensions } from "../../src/notes/editor/noteExtensions";
import { editorMarkdown, setEditorMarkdown } from "../../src/notes/markdown/markdownConversion";
import { fieldExtensions } from "../../src/notes/MarkdownField";

interface Example {
  markdown: string;
  number: number;
}
const { tests } = createRequire(import.meta.url)("commonmark-spec") as { tests: Example[] };
// The examples show a tab as an arrow.
const examples = tests.map((example) => ({ ...example, markdown: example.markdown.replace(/→/g, "\t") }));

const noteEditor = new Editor({ extensions: noteExtensions() });
const fieldEditor = new Editor({ extensions: fieldExtensions() });
afterAll(() => {
  noteEditor.destroy();
  fieldEditor.destroy();
});

const paths: Record<string, (text: string) => string> = {
  "a note's blocks": (text) => {
    noteEditor.commands.setContent(blocksToDoc(noteEditor, blocksFromNote({ body: text })), false);
    return blocksToBody(docToBlocks(noteEditor));
  },
  "a Markdown field": (text) => {
    setEditorMarkdown(fieldEditor, text);
    return editorMarkdown(fieldEditor);
  },
};

interface Trip {
  example: Example;
  once: string;
  twice: string;
}
const trips = new Map<string, Trip[]>();

// The renderer as GitHub-flavoured Markdown, plain and with raw HTML let through.
const GFM = ["-e", "table", "-e", "tasklist", "-e", "strikethrough", "-e", "autolink"];
const rendered = new Map<string, string>();
const renderKey = (text: string, unsafe: boolean) => `${unsafe}\u0000${text}`;
const render = (text: string, unsafe = false) => rendered.get(renderKey(text, unsafe))!;

function runRenderer(text: string, unsafe: boolean): Promise<void> {
  return new Promise((resolve, reject) => {
    const child = execFile("cmark-gfm", [...GFM, ...(unsafe ? ["--unsafe"] : [])], (error, stdout) => {
      if (error) return reject(error);
      rendered.set(renderKey(text, unsafe), stdout);
      resolve();
    });
    child.stdin!.end(text);
  });
}

/** Renders every text the checks read, a few at a time. */
async function renderAll(wanted: [string, boolean][]): Promise<void> {
  const queue = [...new Map(wanted.map(([text, unsafe]) => [renderKey(text, unsafe), [text, unsafe] as const])).values()];
  const worker = async () => {
    for (let next = queue.pop(); next; next = queue.pop()) await runRenderer(...next);
  };
  await Promise.all(Array.from({ length: 4 }, worker));
}

beforeAll(async () => {
  const wanted: [string, boolean][] = examples.flatMap((example) => [
    [example.markdown, false],
    [example.markdown, true],
  ]);
  for (const [name, roundTrip] of Object.entries(paths)) {
    const list = examples.map((example) => {
      const once = roundTrip(example.markdown);
      return { example, once, twice: roundTrip(once) };
    });
    trips.set(name, list);
    wanted.push(...list.map(({ once }): [string, boolean] => [once, false]));
  }
  await renderAll(wanted);
}, 300_000);

/** The HTML with the white space between tags left out: only what the reader gets matters. */
const meaning = (text: string) => render(text).replace(/>\s+</g, "><").trim();
/** Raw HTML is not carried (the editors keep no HTML), so an example with some is expected to change. */
const holdsRawHtml = (text: string) => render(text, true) !== render(text);
const ESCAPED: Record<string, string> = { "&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": '"' };
/** The words a reader sees, with image descriptions, in reading order (the renderer escapes only these four characters). */
const visibleText = (text: string) =>
  render(text)
    .replace(/<img [^>]*?alt="([^"]*)"[^>]*>/g, "$1")
    .replace(/<[^>]*>/g, "")
    .replace(/&(?:amp|lt|gt|quot);/g, (entity) => ESCAPED[entity])
    .replace(/\s+/g, "");

// What still differs, by example number: "*£*", emphasis to the outside
// renderer and plain text to the editor's reader, which takes fewer symbols
// for punctuation; an image description holding a link, read differently by
// the two. Lowering these or raising the counts below is progress.
const STILL_CHANGING: Record<string, number[]> = {
  "a note's blocks": [354, 520],
  "a Markdown field": [354, 520],
};
const AT_LEAST_KEPT: Record<string, number> = { "a note's blocks": 530, "a Markdown field": 530 };

describe.each(Object.keys(paths))("the CommonMark examples through %s", (name) => {
  it("keep their visible text and their meaning, and a second round trip changes nothing", () => {
    const rawHtml: number[] = [];
    const changedMeaning: number[] = [];
    const problems: [number, string][] = [];
    for (const { example, once, twice } of trips.get(name)!) {
      if (holdsRawHtml(example.markdown)) {
        rawHtml.push(example.number);
        continue;
      }
      if (meaning(once) !== meaning(example.markdown)) changedMeaning.push(example.number);
      if (visibleText(once) !== visibleText(example.markdown))
        problems.push([example.number, `lost visible text: ${JSON.stringify(once)}`]);
      if (twice !== once) problems.push([example.number, `changed again: ${JSON.stringify(once)} → ${JSON.stringify(twice)}`]);
    }
    const kept = examples.length - rawHtml.length - changedMeaning.length;
    console.log(
      `${name}: ${kept} of ${examples.length} examples keep their meaning; ` +
        `raw HTML, expected to change: ${rawHtml.length} (${rawHtml.join(", ")}); meaning changed: ${changedMeaning.join(", ")}`,
    );
    const unexpected = problems.filter(([number]) => !STILL_CHANGING[name].includes(number));
    expect(unexpected).toEqual([]);
    expect(kept).toBeGreaterThanOrEqual(AT_LEAST_KEPT[name]);
  });
});
