import { act, StrictMode, createRef } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import { NoteCollabProvider } from "../../src/notes/collab/noteCollabProvider";
import { BlockEditor, COLLAB_FIELD, type BlockEditorHandle } from "../../src/notes/editor/BlockEditor";
import type { NoteBlock } from "../../src/notes/noteRecord";
import type { Editor } from "@tiptap/core";
import { onChatReference } from "../../src/frame/referenceBus";
import type { ChatReference } from "../../src/assistant/references/referenceLines";
import { ContextMenuProvider } from "../../src/widgets/ContextMenu";
import * as encoding from "lib0/encoding";
import * as syncProtocol from "y-protocols/sync";
import { encodeBase64 } from "../../src/bridge/base64";
import { editorCreated, pause } from "../support/editor";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// ProseMirror measures the page; jsdom has no layout.
Range.prototype.getClientRects = () => ({ length: 0, item: () => null, [Symbol.iterator]: [][Symbol.iterator] }) as unknown as DOMRectList;
Range.prototype.getBoundingClientRect = () => new DOMRect();
document.elementFromPoint = () => null;

let container: HTMLDivElement;
let root: Root;
let fake: FakeNative;
beforeEach(() => {
  fake = installFakeNative();
  for (const name of ["note_collab_open", "note_collab_send", "note_collab_close"]) fake.handlers[name] = () => null;
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.useRealTimers();
});

const blocks: NoteBlock[] = [{ id: "b1", type: "markdown", props: { text: "## Kept\n\nEvery word" } }];

/** Renders the editor and waits until it has loaded its document. */
async function mount(element: JSX.Element) {
  await act(async () => {
    root.render(
      <StrictMode>
        <ContextMenuProvider>{element}</ContextMenuProvider>
      </StrictMode>,
    );
    await pause(20);
  });
  await editorCreated(container);
}

describe("block editor", () => {
  it("opens a note without reporting an edit, and reports typing with the note's content", async () => {
    const onChange = vi.fn();
    const handle = createRef<BlockEditorHandle>();
    await mount(<BlockEditor ref={handle} blocks={blocks} notes={[]} onChange={onChange} />);
    expect(container.querySelector("h2")?.textContent).toBe("Kept");
    expect(onChange).not.toHaveBeenCalled();
    await act(async () => handle.current?.focusTrailingTextBlock());
    const [, body] = onChange.mock.calls.at(-1) ?? [];
    expect(body).toContain("## Kept");
  });

  /** The backend's answer to the window's sync request: what its copy holds. */
  function answer(backend: Y.Doc) {
    const encoder = encoding.createEncoder();
    encoding.writeVarUint(encoder, 0);
    syncProtocol.writeSyncStep2(encoder, backend);
    fake.event("zintra://note-collab", { noteId: "n-1", kind: "frame", data: encodeBase64(encoding.toUint8Array(encoder)) });
  }

  /** The backend's copy of a shared note of one paragraph. */
  function backendHolding(text: string) {
    const backend = new Y.Doc();
    const paragraph = new Y.XmlElement("paragraph");
    paragraph.insert(0, [new Y.XmlText(text)]);
    backend.getXmlFragment(COLLAB_FIELD).insert(0, [paragraph]);
    return backend;
  }

  async function sharedEditor(onChange: (blocks: NoteBlock[], body: string) => void = () => {}) {
    vi.useFakeTimers();
    const doc = new Y.Doc();
    const provider = new NoteCollabProvider("n-1", doc);
    await act(async () => settle(5));
    await mount(
      <BlockEditor blocks={blocks} notes={[]} onChange={onChange} collab={{ provider, user: { name: "Ada", color: "#123456" } }} />,
    );
    fake.event("zintra://note-collab", { noteId: "n-1", kind: "reset" });
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    return { doc, provider };
  }

  it("seeds a shared note only after the backend answered, and never over its content", async () => {
    const { doc, provider } = await sharedEditor();
    expect(doc.getXmlFragment(COLLAB_FIELD).length).toBe(0);
    const backend = backendHolding("From the backend");
    await act(async () => {
      answer(backend);
      await vi.advanceTimersByTimeAsync(1000);
    });
    expect(container.textContent).toContain("From the backend");
    expect(container.textContent).not.toContain("Every word");
    provider.destroy();
  });

  it("seeds an empty shared note from its blocks once the backend answered", async () => {
    const { doc, provider } = await sharedEditor();
    await act(async () => {
      answer(new Y.Doc());
      await vi.advanceTimersByTimeAsync(1000);
    });
    expect(container.querySelector("h2")?.textContent).toBe("Kept");
    expect(doc.getXmlFragment(COLLAB_FIELD).length).toBe(2);
    provider.destroy();
  });

  // The note's record outlives the room: were only this window's own typing saved, each window's last
  // save could lack the other person's last words, and the record would keep neither's whole text.
  it("saves a shared note again when another person's edit changes what it shows, and not for an edit it already holds", async () => {
    const onChange = vi.fn();
    const { doc, provider } = await sharedEditor(onChange);
    const backend = backendHolding("Meet at noon");
    await act(async () => {
      answer(backend);
      await vi.advanceTimersByTimeAsync(1000);
    });
    expect(onChange.mock.calls.at(-1)?.[1]).toBe("Meet at noon");

    const text = (backend.getXmlFragment(COLLAB_FIELD).get(0) as Y.XmlElement).get(0) as Y.XmlText;
    text.insert(text.length, ", by the lake");
    await act(async () => {
      answer(backend);
      await vi.advanceTimersByTimeAsync(100);
    });
    expect(container.textContent).toContain("Meet at noon, by the lake");
    expect(onChange.mock.calls.at(-1)?.[1]).toBe("Meet at noon, by the lake");

    // The same update once more changes nothing shown, so nothing is saved for it.
    const calls = onChange.mock.calls.length;
    await act(async () => {
      answer(backend);
      await vi.advanceTimersByTimeAsync(100);
    });
    expect(onChange.mock.calls.length).toBe(calls);
    expect(doc.getXmlFragment(COLLAB_FIELD).length).toBe(1);
    provider.destroy();
  });

  it("gives the columns left without a width the widths they are drawn at, as no step to undo", async () => {
    const cell = (type: string, text: string, colwidth: number[] | null) => ({
      type,
      attrs: { colspan: 1, rowspan: 1, colwidth },
      content: [{ type: "paragraph", content: [{ type: "text", text }] }],
    });
    const table = {
      type: "table",
      content: [
        {
          type: "tableRow",
          content: [cell("tableHeader", "Day", [220]), cell("tableHeader", "Where", null), cell("tableHeader", "Cost", null)],
        },
        { type: "tableRow", content: [cell("tableCell", "Mon", [220]), cell("tableCell", "Kyoto", null), cell("tableCell", "90", null)] },
      ],
    };
    const drawn: Record<string, number> = { Day: 220, Where: 301.4, Cost: 140, Mon: 220, Kyoto: 301.4, "90": 140 };
    const measure = vi.spyOn(HTMLTableCellElement.prototype, "getBoundingClientRect").mockImplementation(function (
      this: HTMLTableCellElement,
    ) {
      return new DOMRect(0, 0, drawn[this.textContent ?? ""] ?? 0, 20);
    });
    const onChange = vi.fn();
    const handle = createRef<BlockEditorHandle>();
    const tableBlocks: NoteBlock[] = [{ id: "t1", type: "table", props: { json: table, markdown: "" } }];
    await mount(<BlockEditor ref={handle} blocks={tableBlocks} notes={[]} onChange={onChange} />);
    measure.mockRestore();
    const [saved] = onChange.mock.calls.at(-1) ?? [];
    expect(saved[0].props.colwidths).toEqual([220, 301, 140]);
    const editor = (container.querySelector(".ProseMirror") as HTMLElement & { editor: { can(): { undo(): boolean } } }).editor;
    expect(editor.can().undo()).toBe(false);
  });

  it("hands the chat the note from a block's menu, and selected text from the selection's menu", async () => {
    const received: ChatReference[] = [];
    const stop = onChatReference((reference) => received.push(reference));
    for (const name of ["focus_main"]) fake.handlers[name] = () => null;
    await mount(<BlockEditor blocks={blocks} notes={[]} onChange={() => {}} noteRef={{ id: "n-7", title: "Trip" }} />);
    const editor = (container.querySelector(".ProseMirror") as HTMLElement & { editor: Editor }).editor;
    const menuItem = (label: string) =>
      [...document.querySelectorAll('[role="menuitem"]')].find((item) => item.textContent === label) as HTMLElement;
    const rightClick = () =>
      container.querySelector(".ProseMirror p")!.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true }));

    act(() => void editor.commands.setTextSelection(12));
    await act(async () => rightClick());
    expect(menuItem("Ask Zintra about this")).toBeUndefined();
    await act(async () => menuItem("Reference in Zintra").click());
    expect(received.at(-1)).toEqual({ type: "note", id: "n-7", label: "Trip" });

    let from = 0;
    editor.state.doc.descendants((node, pos) => {
      if (node.isText && node.text?.startsWith("Every")) from = pos;
    });
    act(() => void editor.commands.setTextSelection({ from, to: from + 10 }));
    await act(async () => rightClick());
    expect(document.querySelector(".context-menu__title")?.textContent ?? "").toContain("Selection");
    expect(menuItem("Delete block")).toBeDefined();
    await act(async () => menuItem("Ask Zintra about this").click());
    expect(received.at(-1)).toMatchObject({ type: "excerpt", label: "Every word", text: "Every word", noteId: "n-7" });
    stop();
  });
});
