// Links inside notes: web, mail and phone addresses and links to other notes,
// the unsafe ones shown as plain text.
import Link from "@tiptap/extension-link";
import { mergeAttributes } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { requestPage } from "../../frame/navigation";
import { NOTE_LINK_PREFIX } from "../noteFilters";
import { isSafeHref } from "./linkSafety";

export const NoteLink = Link.extend({
  // The title of a Markdown link ([text](address "title")), kept so that a save writes it back.
  addAttributes() {
    return { ...this.parent?.(), title: { default: null, parseHTML: (element) => element.getAttribute("title") } };
  },
  renderHTML({ HTMLAttributes }) {
    const href = HTMLAttributes.href;
    if (!isSafeHref(href)) {
      const { href: _dropped, target: _target, rel: _rel, ...rest } = HTMLAttributes;
      return ["a", mergeAttributes(rest, { "data-unsafe-link": "true" }), 0];
    }
    if (href.startsWith(NOTE_LINK_PREFIX)) {
      const { target: _target, rel: _rel, ...rest } = HTMLAttributes;
      return ["a", mergeAttributes(rest, { "data-note-link": "true" }), 0];
    }
    return ["a", HTMLAttributes, 0];
  },
  addProseMirrorPlugins() {
    const plugins = this.parent?.() ?? [];
    return [
      ...plugins,
      new Plugin({
        key: new PluginKey("noteLinkNavigation"),
        props: {
          handleDOMEvents: {
            click(_view, event) {
              const link = event.target instanceof Element ? event.target.closest("a") : null;
              if (!link) return false;
              const href = link.getAttribute("href") ?? "";
              if (!isSafeHref(href)) {
                event.preventDefault();
                return true;
              }
              if (!href.startsWith(NOTE_LINK_PREFIX)) return false;
              event.preventDefault();
              requestPage({ page: "notes", noteId: href.slice(NOTE_LINK_PREFIX.length) });
              return true;
            },
          },
        },
      }),
    ];
  },
}).configure({
  autolink: true,
  linkOnPaste: true,
  openOnClick: false,
  protocols: [{ scheme: "zintra-note", optionalSlashes: true }],
  HTMLAttributes: { rel: "noopener noreferrer", target: "_blank" },
  isAllowedUri: (url) => isSafeHref(url),
});
