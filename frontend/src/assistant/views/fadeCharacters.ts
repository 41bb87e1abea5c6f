// While a reply streams, each character of its prose is its own element so that
// the newest ones fade in. Code keeps its plain text: it is read as a block.
// Elements are matched by position when the reply grows, so a character that is
// already shown keeps its element and does not fade again.

interface HastText {
  type: "text";
  value: string;
}
interface HastElement {
  type: "element";
  tagName: string;
  properties: Record<string, unknown>;
  children: HastNode[];
}
type HastNode = HastText | HastElement | { type: string; children?: HastNode[] };

const KEPT_WHOLE = new Set(["code", "pre"]);

function characterElement(character: string): HastElement {
  return { type: "element", tagName: "span", properties: { className: ["chat-char"] }, children: [{ type: "text", value: character }] };
}

/** White space stays text (it may sit between table or list elements); every other character gets its element. */
export function splitCharacters(value: string): HastNode[] {
  const nodes: HastNode[] = [];
  for (const run of value.match(/\s+|\S+/g) ?? []) {
    if (/^\s/.test(run)) nodes.push({ type: "text", value: run });
    else for (const character of Array.from(run)) nodes.push(characterElement(character));
  }
  return nodes;
}

function splitChildren(node: HastNode): void {
  if (!("children" in node) || !node.children) return;
  if (node.type === "element" && KEPT_WHOLE.has((node as HastElement).tagName)) return;
  node.children = node.children.flatMap((child) => {
    if (child.type === "text") return splitCharacters((child as HastText).value);
    splitChildren(child);
    return [child];
  });
}

/** A rehype plugin. */
export function fadeCharacters() {
  return (tree: HastNode) => splitChildren(tree);
}

export const prefersReducedMotion = () =>
  typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
