// The editor nodes a note has beyond the usual set: callouts, toggles,
// attached files and images with an upload in progress and a chosen width.
// Their views are added by the editor component; the schema and the Markdown
// forms live here so that documents convert the same way with or without a view.
import { mergeAttributes, Node } from "@tiptap/core";
import Image from "@tiptap/extension-image";
import type { MarkdownSerializerState } from "@tiptap/pm/markdown";
import type { Node as PMNode } from "@tiptap/pm/model";
import { imageMarkdown } from "../blocks/imageMarkdown";
import { amidText } from "../markdown/inlineImages";

type State = MarkdownSerializerState & { closeBlock(node: PMNode): void };

export const CALLOUT_EMOJIS = ["💡", "⚠️", "✅", "❌", "📌", "ℹ️", "🔥", "❓", "📝", "🎯"] as const;

export const Callout = Node.create({
  name: "callout",
  group: "block",
  content: "block+",
  defining: true,
  addAttributes() {
    return {
      emoji: {
        default: "💡",
        parseHTML: (element) => element.getAttribute("data-emoji") ?? "💡",
        renderHTML: (attributes) => ({ "data-emoji": attributes.emoji }),
      },
    };
  },
  parseHTML: () => [{ tag: 'div[data-type="callout"]' }],
  renderHTML: ({ HTMLAttributes }) => ["div", mergeAttributes(HTMLAttributes, { "data-type": "callout" }), 0],
  addStorage() {
    return {
      markdown: {
        serialize(state: State, node: PMNode) {
          state.wrapBlock("> ", `> ${node.attrs.emoji} `, node, () => state.renderContent(node));
        },
      },
    };
  },
});

export const Toggle = Node.create({
  name: "toggle",
  group: "block",
  content: "block+",
  defining: true,
  addAttributes() {
    return {
      summary: {
        default: "",
        parseHTML: (element) => element.getAttribute("data-summary") ?? "",
        renderHTML: (attributes) => ({ "data-summary": attributes.summary }),
      },
      open: {
        default: true,
        parseHTML: (element) => element.getAttribute("data-open") !== "false",
        renderHTML: (attributes) => ({ "data-open": attributes.open ? "true" : "false" }),
      },
    };
  },
  parseHTML: () => [{ tag: 'div[data-type="toggle"]' }],
  renderHTML: ({ HTMLAttributes }) => ["div", mergeAttributes(HTMLAttributes, { "data-type": "toggle" }), 0],
  addStorage() {
    return {
      markdown: {
        serialize(state: State, node: PMNode) {
          const summary = String(node.attrs.summary ?? "").trim();
          if (summary) {
            state.write(`**${summary}**`);
            state.closeBlock(node);
          }
          state.renderContent(node);
        },
      },
    };
  },
});

/** Attributes that exist only while an upload runs: never written out. */
const transient = (fallback: unknown = null) => ({ default: fallback, rendered: false, keepOnSplit: false });

export const FileNode = Node.create({
  name: "file",
  group: "block",
  atom: true,
  draggable: true,
  addAttributes() {
    return {
      attachmentId: {
        default: "",
        parseHTML: (element) => element.getAttribute("data-attachment-id") ?? "",
        renderHTML: (a) => ({ "data-attachment-id": a.attachmentId }),
      },
      name: { default: "", parseHTML: (element) => element.getAttribute("data-name") ?? "", renderHTML: (a) => ({ "data-name": a.name }) },
      mime: { default: "", parseHTML: (element) => element.getAttribute("data-mime") ?? "", renderHTML: (a) => ({ "data-mime": a.mime }) },
      sizeBytes: {
        default: 0,
        parseHTML: (element) => {
          const value = Number(element.getAttribute("data-size-bytes"));
          return Number.isFinite(value) ? value : 0;
        },
        renderHTML: (a) => ({ "data-size-bytes": String(a.sizeBytes) }),
      },
      uploadToken: transient(),
      error: transient(),
    };
  },
  parseHTML: () => [{ tag: 'div[data-type="file"]' }],
  renderHTML: ({ HTMLAttributes }) => ["div", mergeAttributes(HTMLAttributes, { "data-type": "file" })],
  addStorage() {
    return {
      markdown: {
        serialize(state: State, node: PMNode) {
          const name = String(node.attrs.name ?? "");
          if (name) state.write(`[Attachment: ${name}]`);
          state.closeBlock(node);
        },
      },
    };
  },
});

function widthOf(element: HTMLElement): number | null {
  const raw = element.getAttribute("width") ?? element.style.width.replace(/px$/, "");
  const value = Math.round(Number(raw));
  return Number.isFinite(value) && value > 0 ? value : null;
}

export const NoteImage = Image.extend({
  addAttributes() {
    return {
      ...this.parent?.(),
      uploadToken: transient(),
      width: {
        default: null,
        parseHTML: widthOf,
        renderHTML: (attributes) => (attributes.width ? { width: attributes.width, style: `width: ${attributes.width}px` } : {}),
      },
    };
  },
  addStorage() {
    return {
      markdown: {
        serialize(state: State, node: PMNode) {
          state.write(imageMarkdown({ src: node.attrs.src, alt: node.attrs.alt, title: node.attrs.title }));
          state.closeBlock(node);
        },
      },
    };
  },
}).configure({ allowBase64: true });

/**
 * An image inside a line of text. It stays in its paragraph; an image alone in
 * its paragraph is a block of its own in a note (`NoteImage`), so here only
 * images amid text are read unless `everywhere` is set (a field has no image blocks).
 */
export const InlineImage = Node.create<{ everywhere: boolean }>({
  name: "inlineImage",
  group: "inline",
  inline: true,
  atom: true,
  draggable: true,
  addOptions: () => ({ everywhere: false }),
  addAttributes() {
    const attribute = (name: string) => ({ default: null, parseHTML: (element: HTMLElement) => element.getAttribute(name) });
    return { src: attribute("src"), alt: attribute("alt"), title: attribute("title") };
  },
  parseHTML() {
    return [{ tag: "img[src]", priority: 60, getAttrs: (element) => (this.options.everywhere || amidText(element) ? null : false) }];
  },
  renderHTML: ({ HTMLAttributes }) => ["img", HTMLAttributes],
  addStorage() {
    return {
      markdown: {
        serialize(state: State, node: PMNode) {
          state.write(imageMarkdown({ src: node.attrs.src, alt: node.attrs.alt, title: node.attrs.title }));
        },
      },
    };
  },
});
