// Pieces of Markdown written so that reading them back gives what was written.

/** A fence for a code block: longer than any run of backticks inside, so no line of the code can close it. */
export function codeFence(code: string): string {
  const longest = Math.max(0, ...[...code.matchAll(/`+/g)].map((run) => run[0].length));
  return "`".repeat(Math.max(3, longest + 1));
}

/** A fenced code block holding exactly `code`. */
export const fencedCode = (code: string, language = "") => {
  const fence = codeFence(code);
  return `${fence}${language}\n${code}\n${fence}`;
};

/** Text with every "&" that would start a character reference escaped, so "&euro;" stays those six characters. */
export const escapeEntities = (text: string) => text.replace(/&(?=#\d{1,7};|#[xX][\da-fA-F]{1,6};|[A-Za-z][A-Za-z\d]{1,31};)/g, "\\&");

/** A heading's last line with a closing run of "#" escaped, which would otherwise be read as the end marker. */
export const escapeClosingHashes = (line: string) => line.replace(/(^|[ \t])(#+)([ \t]*)$/, "$1\\$2$3");
