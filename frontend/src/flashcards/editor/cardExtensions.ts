// The node set of card sides: basic formatting, images and formulas. Sides are
// only ever shown through this schema, so anything else in stored HTML (scripts,
// handlers, frames, styles) is dropped when it is read.
import { InputRule, mergeAttributes, Node, type Extensions } from "@tiptap/core";
import Image from "@tiptap/extension-image";
import Placeholder from "@tiptap/extension-placeholder";
import StarterKit from "@tiptap/starter-kit";
import { t } from "../../appearance/i18n";
import { isSafeImageSource, LOCAL_IMAGE_PREFIX, readCardImage } from "./cardImages";
import { renderFormula } from "./mathRender";

export interface MathNodeOptions {
  /** Called when a formula in an editable field is clicked. */
  onEdit?: (latex: string, display: boolean, position: number) => void;
}

export const MathNode = Node.create<MathNodeOptions>({
  name: "math",
  group: "inline",
  inline: true,
  atom: true,
  selectable: true,
  addOptions() {
    return { onEdit: undefined };
  },
  addAttributes() {
    return {
      latex: {
        default: "",
        parseHTML: (element) => element.getAttribute("data-latex") ?? "",
        renderHTML: (attributes) => ({ "data-latex": attributes.latex }),
      },
      display: {
        default: false,
        parseHTML: (element) => element.getAttribute("data-display") === "true",
        renderHTML: (attributes) => ({ "data-display": attributes.display ? "true" : "false" }),
      },
    };
  },
  parseHTML() {
    return [{ tag: "span[data-latex]" }];
  },
  renderHTML({ node, HTMLAttributes }) {
    return ["span", mergeAttributes(HTMLAttributes, { class: "card-math" }), node.attrs.latex as string];
  },
  renderText({ node }) {
    return node.attrs.latex as string;
  },
  addNodeView() {
    return ({ node, getPos, editor }) => {
      const dom = document.createElement("span");
      dom.className = node.attrs.display ? "card-math card-math--display" : "card-math";
      dom.contentEditable = "false";
      renderFormula(dom, node.attrs.latex as string, node.attrs.display as boolean);
      dom.addEventListener("click", () => {
        const position = typeof getPos === "function" ? getPos() : undefined;
        if (editor.isEditable && position !== undefined) {
          this.options.onEdit?.(node.attrs.latex as string, node.attrs.display as boolean, position);
        }
      });
      return { dom };
    };
  },
  addInputRules() {
    const formula = (find: RegExp, display: boolean) =>
      new InputRule({
        find,
        handler: ({ state, range, match }) => {
          const latex = match[1].trim();
          state.tr.replaceWith(range.from, range.to, this.type.create({ latex, display }));
        },
      });
    return [formula(/\$\$([^$\n]+)\$\$$/, true), formula(/(?<!\$)\$([^$\n]+)\$$/, false)];
  },
});

/** Images keep to web addresses and this device's own image references. */
const CardImage = Image.extend({
  addAttributes() {
    return {
      src: {
        default: null,
        parseHTML: (element) => {
          const src = element.getAttribute("src");
          return src && isSafeImageSource(src) ? src : null;
        },
      },
      alt: { default: null },
    };
  },
  addNodeView() {
    return ({ node }) => {
      const dom = document.createElement("span");
      dom.className = "card-image";
      const src = node.attrs.src as string | null;
      const show = (url: string) => {
        const image = document.createElement("img");
        image.src = url;
        image.alt = (node.attrs.alt as string | null) ?? "";
        dom.replaceChildren(image);
      };
      if (!src) return { dom };
      if (!src.startsWith(LOCAL_IMAGE_PREFIX)) {
        show(src);
        return { dom };
      }
      dom.textContent = t("flashcards:editor.imageLoading");
      readCardImage(src).then(
        (url) => (url ? show(url) : (dom.textContent = t("flashcards:editor.imageMissing"))),
        () => (dom.textContent = t("flashcards:editor.imageMissing")),
      );
      return { dom };
    };
  },
});

export function cardExtensions(options: { placeholder?: string; onEditFormula?: MathNodeOptions["onEdit"] } = {}): Extensions {
  return [
    StarterKit.configure({ heading: { levels: [2] }, codeBlock: false, horizontalRule: false, strike: false }),
    CardImage.configure({ inline: false, allowBase64: false }),
    MathNode.configure({ onEdit: options.onEditFormula }),
    ...(options.placeholder ? [Placeholder.configure({ placeholder: options.placeholder })] : []),
  ];
}
