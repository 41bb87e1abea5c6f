// A reply's Markdown cut where one top-level block ends and the next begins, so
// that a growing reply parses again only its last block, not all it has shown.
//
// A cut is made only where it cannot change what the whole text would render:
// after a blank line outside a fenced code block, before a line that starts at the
// margin and cannot belong to what came before. A list item there could join the
// list above (and make it loose), an indented line could continue a list item or a
// code block, so neither is a cut. Link and footnote definitions reach across the
// whole text and some HTML blocks run over blank lines: a text that may hold one
// stays whole.

const REACHES_ACROSS = /\]:|^ {0,3}</m;
const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;
const BLANK = /^[ \t]*$/;
const STARTS_AT_MARGIN = /^\S/;
const LIST_ITEM = /^([-+*]|\d{1,9}[.)])([ \t]|$)/;

function closesFence(line: string, fence: string): boolean {
  const match = /^ {0,3}(`{3,}|~{3,})[ \t]*$/.exec(line);
  return !!match && match[1][0] === fence[0] && match[1].length >= fence.length;
}

function startsBlock(line: string): boolean {
  return STARTS_AT_MARGIN.test(line) && !LIST_ITEM.test(line);
}

/** The text's blocks, in order; joined with nothing between them they give the text back. */
export function markdownBlocks(text: string): string[] {
  if (REACHES_ACROSS.test(text)) return [text];
  const blocks: string[] = [];
  let blockStart = 0;
  let lineStart = 0;
  let fence: string | null = null;
  let afterBlank = false;
  let hasContent = false;
  while (lineStart <= text.length) {
    const newline = text.indexOf("\n", lineStart);
    const lineEnd = newline === -1 ? text.length : newline;
    const line = text.slice(lineStart, lineEnd);
    if (fence !== null) {
      if (closesFence(line, fence)) fence = null;
    } else if (BLANK.test(line)) {
      afterBlank = hasContent;
    } else {
      if (afterBlank && startsBlock(line)) {
        blocks.push(text.slice(blockStart, lineStart));
        blockStart = lineStart;
      }
      afterBlank = false;
      hasContent = true;
      fence = FENCE_OPEN.exec(line)?.[1] ?? null;
    }
    if (newline === -1) break;
    lineStart = newline + 1;
  }
  blocks.push(text.slice(blockStart));
  return blocks;
}
