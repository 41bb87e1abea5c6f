// Unified-diff lines, classed for colouring and counted for summaries.
export type DiffLineClass = "meta" | "added" | "removed" | "context";

export function diffLineClass(line: string): DiffLineClass {
  if (/^(\+\+\+|---|@@|diff |index )/.test(line)) return "meta";
  if (line.startsWith("+")) return "added";
  if (line.startsWith("-")) return "removed";
  return "context";
}

/** Output lines: trailing white space removed, split at line breaks; none for empty output. */
export const outputLines = (output: string): string[] => {
  const trimmed = output.trimEnd();
  return trimmed === "" ? [] : trimmed.split(/\r?\n/);
};

export function diffCounts(lines: string[]): { added: number; removed: number } {
  let added = 0;
  let removed = 0;
  for (const line of lines) {
    const kind = diffLineClass(line);
    if (kind === "added") added += 1;
    else if (kind === "removed") removed += 1;
  }
  return { added, removed };
}
