// Every top-level heading carries an outline id, so the page's outline rail
// can find and scroll to it.
import { Extension } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";

export interface OutlineEntry {
  id: string;
  level: number;
  text: string;
}

function eachTopHeading(doc: PMNode, visit: (node: PMNode, id: string, pos: number) => void): void {
  let n = 0;
  doc.forEach((node, pos) => {
    if (node.type.name !== "heading") return;
    visit(node, `h-${n}`, pos);
    n += 1;
  });
}

export function outlineOf(doc: PMNode): OutlineEntry[] {
  const entries: OutlineEntry[] = [];
  eachTopHeading(doc, (node, id) => {
    const level = Number(node.attrs.level);
    const text = node.textContent.trim();
    if (level <= 3 && text) entries.push({ id, level, text });
  });
  return entries;
}

export const sameOutline = (a: readonly OutlineEntry[], b: readonly OutlineEntry[]) =>
  a.length === b.length && a.every((entry, i) => entry.id === b[i].id && entry.level === b[i].level && entry.text === b[i].text);

export const HeadingOutline = Extension.create({
  name: "headingOutline",
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey("headingOutline"),
        props: {
          decorations(state) {
            const decorations: Decoration[] = [];
            eachTopHeading(state.doc, (node, id, pos) =>
              decorations.push(Decoration.node(pos, pos + node.nodeSize, { "data-outline-id": id })),
            );
            return DecorationSet.create(state.doc, decorations);
          },
        },
      }),
    ];
  },
});
