// Marks a table's scrolling wrapper while the table is wider than it, so the
// page can show that there is more to the side.
import { Extension } from "@tiptap/core";
import { TableView } from "@tiptap/extension-table";
import { Plugin, PluginKey } from "@tiptap/pm/state";

const OVERFLOWING = "table-overflowing";

/**
 * The table's own view, told that the marker class on its wrapper is not an
 * edit: otherwise each toggle would make the editor draw the table anew,
 * dropping whatever it shows meanwhile, such as a column being dragged.
 */
export class MarkedTableView extends TableView {
  ignoreMutation(mutation: Parameters<TableView["ignoreMutation"]>[0]): boolean {
    return (mutation.type === "attributes" && mutation.target === this.dom) || super.ignoreMutation(mutation);
  }
}

function mark(root: HTMLElement): void {
  for (const wrapper of root.querySelectorAll<HTMLElement>(".tableWrapper")) {
    const table = wrapper.querySelector("table");
    wrapper.classList.toggle(OVERFLOWING, !!table && table.getBoundingClientRect().width > wrapper.getBoundingClientRect().width + 1);
  }
}

export const TableOverflowSync = Extension.create({
  name: "tableOverflowSync",
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey("zintraTableOverflowSync"),
        view(view) {
          const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => mark(view.dom));
          const observeAll = () => {
            if (!observer) return;
            observer.disconnect();
            observer.observe(view.dom);
            for (const element of view.dom.querySelectorAll(".tableWrapper, .tableWrapper table")) observer.observe(element);
          };
          observeAll();
          mark(view.dom);
          return {
            update() {
              observeAll();
              mark(view.dom);
            },
            destroy: () => observer?.disconnect(),
          };
        },
      }),
    ];
  },
});
