// Tables as Markdown: written from the editor's table JSON, and the repair of
// older notes that kept each row of a table as a block of its own.
import type { JSONContent } from "@tiptap/core";
import type { NoteBlock } from "../noteRecord";

const lineOf = (cells: string[]) => `| ${cells.join(" | ")} |`;

export const NEW_TABLE_MARKDOWN = [
  lineOf(["Column 1", "Column 2", "Column 3"]),
  lineOf(["---", "---", "---"]),
  lineOf(["", "", ""]),
  lineOf(["", "", ""]),
].join("\n");

function textOf(node: JSONContent): string[] {
  if (typeof node.text === "string") return [node.text];
  return (node.content ?? []).flatMap(textOf);
}

function cellText(cell: JSONContent): string {
  return textOf(cell)
    .filter((part) => part !== "")
    .join(" ")
    .replace(/\\/g, "\\\\")
    .replace(/\|/g, "\\|")
    .replace(/\s+/g, " ")
    .trim();
}

const isCell = (node: JSONContent) => node.type === "tableCell" || node.type === "tableHeader";
const spanOf = (cell: JSONContent) => Math.max(1, Number(cell.attrs?.colspan) || 1);

export function tableMarkdownFromJson(table: JSONContent): string {
  const sourceRows = (table.content ?? []).filter((row) => row.type === "tableRow");
  const rows = sourceRows
    .map((row) => (row.content ?? []).filter(isCell).flatMap((cell) => [cellText(cell), ...Array<string>(spanOf(cell) - 1).fill("")]))
    .filter((cells) => cells.length > 0);
  if (rows.length === 0) return NEW_TABLE_MARKDOWN;
  const width = Math.max(...rows.map((cells) => cells.length));
  const padded = rows.map((cells) => [...cells, ...Array<string>(width - cells.length).fill("")]);
  const firstCells = (sourceRows[0]?.content ?? []).filter(isCell);
  const hasHeader = firstCells.length > 0 && firstCells.every((cell) => cell.type === "tableHeader");
  const header = hasHeader ? padded[0] : Array<string>(width).fill("");
  const body = hasHeader ? padded.slice(1) : padded;
  return [lineOf(header), lineOf(Array<string>(width).fill("---")), ...body.map(lineOf)].join("\n");
}

/** The widths of the first row's columns, or nothing when none is known. */
export function columnWidthsOf(table: JSONContent): Array<number | null> | undefined {
  const first = (table.content ?? []).find((row) => row.type === "tableRow");
  const widths = (first?.content ?? []).filter(isCell).flatMap((cell) => {
    const own = Array.isArray(cell.attrs?.colwidth) ? (cell.attrs?.colwidth as unknown[]) : [];
    return Array.from({ length: spanOf(cell) }, (_, i) => (typeof own[i] === "number" ? (own[i] as number) : null));
  });
  return widths.some((width) => typeof width === "number") ? widths : undefined;
}

/** Gives the cells of tables parsed from Markdown the stored column widths. */
export function applyColumnWidths(nodes: JSONContent[], stored: unknown): JSONContent[] {
  if (!Array.isArray(stored)) return nodes;
  const widths = stored.map((width) => (typeof width === "number" && width > 0 ? width : null));
  return nodes.map((node) => {
    if (node.type !== "table") return node;
    const rows = (node.content ?? []).map((row) => {
      let column = 0;
      const cells = (row.content ?? []).map((cell) => {
        const span = spanOf(cell);
        const own = widths.slice(column, column + span);
        column += span;
        return own.length === span && own.every((width) => width !== null) ? { ...cell, attrs: { ...cell.attrs, colwidth: own } } : cell;
      });
      return { ...row, content: cells };
    });
    return { ...node, content: rows };
  });
}

// Repair of tables split over several blocks.

const nonEmptyLines = (text: string) =>
  text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");

function splitCells(line: string): string[] {
  let inner = line.trim();
  if (inner.startsWith("|")) inner = inner.slice(1);
  if (inner.endsWith("|") && !inner.endsWith("\\|")) inner = inner.slice(0, -1);
  const cells: string[] = [];
  let current = "";
  for (let i = 0; i < inner.length; i += 1) {
    const char = inner[i];
    if (char === "\\" && i + 1 < inner.length) {
      current += char + inner[i + 1];
      i += 1;
    } else if (char === "|") {
      cells.push(current.trim());
      current = "";
    } else {
      current += char;
    }
  }
  cells.push(current.trim());
  return cells;
}

const isDelimiterLine = (line: string) => splitCells(line).every((cell) => /^[-:]+$/.test(cell) && cell.includes("-"));

function pipeLines(block: NoteBlock): string[] | null {
  if (block?.type !== "markdown" || typeof block.props?.text !== "string") return null;
  const lines = nonEmptyLines(block.props.text);
  return lines.length > 0 && lines.every((line) => line.startsWith("|") && line.length > 1) ? lines : null;
}

const isCompleteTable = (lines: string[]) => lines.some(isDelimiterLine) && lines.some((line) => !isDelimiterLine(line));

function isWellFormed(lines: string[]): boolean {
  return lines.length >= 2 && !isDelimiterLine(lines[0]) && isDelimiterLine(lines[1]) && !lines.slice(2).some(isDelimiterLine);
}

/** One table block for a group of pipe blocks, the group unchanged, or nothing for a group without rows. */
function rebuildGroup(group: NoteBlock[], lineGroups: string[][]): NoteBlock[] | null {
  const lines = lineGroups.flat();
  const rows = lines.filter((line) => !isDelimiterLine(line));
  if (group.length === 1 && (isWellFormed(lines) || (rows.length === 1 && rows.length === lines.length))) return group;
  if (rows.length === 0) return [];
  const cells = rows.map(splitCells);
  const width = Math.max(...cells.map((row) => row.length));
  if (width === 0) return group;
  const padded = cells.map((row) => [...row, ...Array<string>(width - row.length).fill("")]);
  const text = [lineOf(padded[0]), lineOf(Array<string>(width).fill("---")), ...padded.slice(1).map(lineOf)].join("\n");
  return [{ ...group[0], props: { ...group[0].props, text } }];
}

export function repairTableBlocks(blocks: NoteBlock[]): NoteBlock[] {
  const out: NoteBlock[] = [];
  let changed = false;
  let i = 0;
  while (i < blocks.length) {
    const first = pipeLines(blocks[i]);
    if (!first) {
      out.push(blocks[i]);
      i += 1;
      continue;
    }
    const group = [blocks[i]];
    const lineGroups = [first];
    i += 1;
    for (; i < blocks.length; i += 1) {
      const next = pipeLines(blocks[i]);
      if (!next || (isCompleteTable(lineGroups.flat()) && isCompleteTable(next))) break;
      group.push(blocks[i]);
      lineGroups.push(next);
    }
    const rebuilt = rebuildGroup(group, lineGroups);
    if (rebuilt !== group) changed = true;
    out.push(...(rebuilt ?? group));
  }
  return changed ? out : blocks;
}
