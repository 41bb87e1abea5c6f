// The units a block is dragged by: each top-level block, except that every
// item of a bullet, numbered or task list moves on its own.
import type { JSONContent } from "@tiptap/core";

const LISTS = new Set(["bulletList", "orderedList", "taskList"]);

export interface BlockUnit {
  node: JSONContent;
  /** Set for a list item: the list it came from, without its items. */
  list?: { type: string; attrs?: Record<string, unknown> };
}

export function unitsOf(doc: JSONContent): BlockUnit[] {
  return (doc.content ?? []).flatMap((node): BlockUnit[] =>
    LISTS.has(node.type ?? "")
      ? (node.content ?? []).map((item) => ({ node: item, list: { type: node.type!, attrs: node.attrs } }))
      : [{ node }],
  );
}

/** Block units as they are; list items joined to the list before them when it is of their kind, else in a new list. */
export function documentOf(units: readonly BlockUnit[]): JSONContent {
  const content: JSONContent[] = [];
  for (const unit of units) {
    if (!unit.list) {
      content.push(unit.node);
      continue;
    }
    const previous = content.at(-1);
    if (previous && previous.type === unit.list.type) previous.content = [...(previous.content ?? []), unit.node];
    else content.push({ type: unit.list.type, ...(unit.list.attrs ? { attrs: unit.list.attrs } : {}), content: [unit.node] });
  }
  return { type: "doc", content: content.length > 0 ? content : [{ type: "paragraph" }] };
}

/** The document with one unit moved before the unit at `dropIndex` (or to the end); null when nothing moves. */
export function moveUnit(doc: JSONContent, sourceIndex: number, dropIndex: number): JSONContent | null {
  const units = unitsOf(doc);
  if (sourceIndex < 0 || sourceIndex >= units.length || dropIndex < 0 || dropIndex > units.length) return null;
  const target = dropIndex > sourceIndex ? dropIndex - 1 : dropIndex;
  if (target === sourceIndex) return null;
  const [moved] = units.splice(sourceIndex, 1);
  units.splice(target, 0, moved);
  return documentOf(units);
}
