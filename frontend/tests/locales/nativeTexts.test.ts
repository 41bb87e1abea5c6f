/// <reference types="node" />
// The front end shows some English texts of the native side in the display
// language by recognising them; a native text reworded there would silently
// fall back to English here. Each text the tables know must still be a string
// literal somewhere in the native sources.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { KNOWN_REASONS } from "../../src/assistant/agent/approvalReasons";
import { KNOWN_TEXTS } from "../../src/voice/nativeStatusText";

const nativeSources = join(__dirname, "../../../src");

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.(cpp|hpp)$/.test(entry.name) ? [path] : [];
  });
}

const ESCAPES: Record<string, string> = { n: "\n", t: "\t", r: "\r", "0": "\0" };

// The C++ string literals of a source, adjacent ones joined as the compiler
// joins them; comments and character literals are skipped.
function cppStringLiterals(source: string): string[] {
  const literals: string[] = [];
  let pending: string | null = null;
  const flush = () => {
    if (pending !== null) literals.push(pending);
    pending = null;
  };
  let i = 0;
  while (i < source.length) {
    const rest = source.slice(i, i + 20);
    if (rest.startsWith("//")) {
      const end = source.indexOf("\n", i);
      i = end < 0 ? source.length : end;
    } else if (rest.startsWith("/*")) {
      const end = source.indexOf("*/", i + 2);
      i = end < 0 ? source.length : end + 2;
    } else if (/^R"[^()\\\s]{0,16}\(/.test(rest)) {
      const delimiter = rest.slice(2, rest.indexOf("("));
      const start = i + 3 + delimiter.length;
      const end = source.indexOf(`)${delimiter}"`, start);
      pending = (pending ?? "") + source.slice(start, end);
      i = end + delimiter.length + 2;
    } else if (source[i] === '"' || (source[i] === "'" && !/[0-9a-fA-F]/.test(source[i - 1] ?? ""))) {
      const quote = source[i++];
      let text = "";
      while (i < source.length && source[i] !== quote) {
        if (source[i] === "\\") text += ESCAPES[source[++i]] ?? source[i];
        else text += source[i];
        i++;
      }
      i++;
      if (quote === '"') pending = (pending ?? "") + text;
      else flush();
    } else {
      if (!/\s/.test(source[i])) flush();
      i++;
    }
  }
  flush();
  return literals;
}

describe("native texts the front end recognises", () => {
  const literals = sourceFiles(nativeSources).flatMap((file) => cppStringLiterals(readFileSync(file, "utf8")));
  const native = new Set(literals);
  // A format string's fields filled in as the native side fills them.
  const formatted = literals.map((literal) => literal.replace(/\{[^{}]*\}/g, "Ctrl+Alt+Space"));

  it("reads the native sources' string literals as the compiler sees them", () => {
    expect(cppStringLiterals(String.raw`a = "one " /* x */ "two"; b = '"'; n = 60'000; c = R"x(raw "q")x"; // "no"`)).toEqual([
      "one two",
      'raw "q"',
    ]);
  });

  it("finds every approval reason among them", () => {
    expect([...KNOWN_REASONS.keys()].filter((reason) => !native.has(reason))).toEqual([]);
  });

  it("finds a native text for every voice status pattern", () => {
    const missing = KNOWN_TEXTS.filter(([pattern]) => !formatted.some((text) => pattern.test(text)));
    expect(missing.map(([pattern]) => String(pattern))).toEqual([]);
  });
});
