import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { stripReferenceLines, withReferenceLines, type ChatReference } from "../../src/assistant/references/referenceLines";

const oneLine = fc.string({ unit: "grapheme" }).filter((text) => !/[\r\n]/.test(text));
const excerptText = fc.array(fc.oneof(fc.constant("</ref>"), fc.constant(""), oneLine), { maxLength: 4 }).map((lines) => lines.join("\n"));

const reference: fc.Arbitrary<ChatReference> = fc.oneof(
  fc.record({ type: fc.constantFrom("task" as const, "note" as const), id: oneLine, label: oneLine }),
  fc.record({ type: fc.constant("finance" as const), id: oneLine, label: oneLine, financeKind: oneLine }),
  fc.record({ type: fc.constant("excerpt" as const), id: oneLine, label: oneLine, noteId: oneLine, text: excerptText }),
);

const typed = fc.string({ unit: "grapheme" }).filter((text) => !/^\n*<ref/.test(text));

describe("reference lines", () => {
  it("come off again and leave exactly what the user typed", () => {
    fc.assert(
      fc.property(fc.array(reference, { maxLength: 4 }), typed, (references, text) => {
        expect(stripReferenceLines(withReferenceLines(text, references))).toBe(stripReferenceLines(text));
      }),
    );
  });

  it("escape quotes and ampersands and keep a closing line inside an excerpt", () => {
    const text = withReferenceLines("Why?", [
      { type: "task", id: 'a"b&c', label: "x" },
      { type: "excerpt", id: "n1:abc", label: "x", noteId: "n1", text: "first\n</ref>\nlast" },
    ]);
    expect(text).toBe('<ref type="task" id="a&quot;b&amp;c"/>\n<ref type="excerpt" note="n1">\nfirst\n </ref>\nlast\n</ref>\nWhy?');
  });

  it("keep an excerpt that never closes, and show only chips for a message of references alone", () => {
    expect(stripReferenceLines('<ref type="excerpt" note="n1">\nhalf')).toBe('<ref type="excerpt" note="n1">\nhalf');
    expect(stripReferenceLines(withReferenceLines("", [{ type: "note", id: "n1", label: "x" }]))).toBe("");
  });
});
