import type { Editor } from "@tiptap/core";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MarkdownField } from "../../src/notes/MarkdownField";
import { editorCreated } from "../support/editor";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// The editor is made on a timer of its own window, which fake timers do not
// drive: fields are mounted with real time, and the clock is faked after.
// ProseMirror measures the page; jsdom has no layout.
Range.prototype.getClientRects = () => ({ length: 0, item: () => null, [Symbol.iterator]: [][Symbol.iterator] }) as unknown as DOMRectList;
Range.prototype.getBoundingClientRect = () => new DOMRect();
document.elementFromPoint = () => null;

let container: HTMLDivElement;
let root: Root;
beforeEach(() => {
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.useRealTimers();
});

type Props = Parameters<typeof MarkdownField>[0];

async function mount(props: Props) {
  await act(async () => {
    root.render(<MarkdownField {...props} />);
    await new Promise((resolve) => setTimeout(resolve, 20));
  });
  await editorCreated(container);
}

const editorOf = () => (container.querySelector(".ProseMirror") as HTMLElement & { editor: Editor }).editor;
const type = (text: string) => act(() => void editorOf().chain().focus("end").insertContent(text).run());
const tool = (id: string) => container.querySelector<HTMLButtonElement>(`[data-tool="${id}"]`)!;

describe("the Markdown field", () => {
  it("holds typing for its pause, passes it on once, and at once when the field is left", async () => {
    const onChange = vi.fn();
    const onBlur = vi.fn();
    await mount({ value: "Pack", onChange, onBlur, debounceMs: 400, hideToolbar: true });
    vi.useFakeTimers();
    await type(" the");
    await act(() => vi.advanceTimersByTimeAsync(300));
    await type(" bags");
    await act(() => vi.advanceTimersByTimeAsync(399));
    expect(onChange).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(onChange.mock.calls).toEqual([["Pack the bags"]]);

    await type("!");
    act(() => void editorOf().view.dom.dispatchEvent(new FocusEvent("blur")));
    expect(onChange.mock.calls.at(-1)).toEqual(["Pack the bags!"]);
    expect(onBlur).toHaveBeenCalledWith("Pack the bags!");
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(onChange).toHaveBeenCalledTimes(2);
  });

  it("passes on a held edit when it goes away", async () => {
    const onChange = vi.fn();
    await mount({ value: "", onChange, debounceMs: 400 });
    await type("Last words");
    act(() => root.render(<></>));
    expect(onChange).toHaveBeenCalledWith("Last words");
  });

  it("keeps task lists in their stored form, an empty task item too, through a load and an edit", async () => {
    const onChange = vi.fn();
    await mount({ value: "* [X] Booked\n\n- [ ] Packed\n1. [ ]", onChange });
    expect(container.querySelectorAll('ul[data-type="taskList"] > li')).toHaveLength(3);
    await act(() => void editorOf().chain().focus("start").insertContent("Flights ").run());
    expect(onChange).toHaveBeenLastCalledWith("- [x] Flights Booked\n- [ ] Packed\n- [ ]");
  });

  it("carries extra blank lines when asked to", async () => {
    const onChange = vi.fn();
    await mount({ value: "One\n\n\n\nTwo", onChange, preserveBlankLines: true });
    expect(container.querySelectorAll(".ProseMirror > p")).toHaveLength(4);
    await type("!");
    expect(onChange).toHaveBeenLastCalledWith("One\n\n\n\nTwo!");
  });

  it("takes a new value from outside, but not its own edit back", async () => {
    const onChange = vi.fn();
    await mount({ value: "First", onChange });
    await type(" draft");
    const selection = editorOf().state.selection.from;
    await mount({ value: "First draft", onChange });
    expect(editorOf().state.selection.from).toBe(selection);
    await mount({ value: "## From elsewhere", onChange });
    expect(container.querySelector("h2")?.textContent).toBe("From elsewhere");
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it("formats from its toolbar, shows what applies at the caret, and undoes", async () => {
    const onChange = vi.fn();
    await mount({ value: "word", onChange });
    expect(tool("undo").disabled).toBe(true);
    expect(tool("bold").title).toBe("Bold (Ctrl+B)");
    act(() => void editorOf().commands.selectAll());
    await act(async () => tool("bold").click());
    expect(onChange).toHaveBeenLastCalledWith("**word**");
    expect(tool("bold").getAttribute("aria-pressed")).toBe("true");
    expect(tool("undo").disabled).toBe(false);
    await act(async () => tool("h2").click());
    expect(onChange).toHaveBeenLastCalledWith("## **word**");
    await act(async () => tool("undo").click());
    expect(onChange).toHaveBeenLastCalledWith("**word**");
    expect(tool("redo").disabled).toBe(false);
  });

  it("shows no toolbar when told, and its placeholder while empty", async () => {
    await mount({ value: "", onChange: () => {}, hideToolbar: true, placeholder: "Notes, context, a link…" });
    expect(container.querySelector('[role="toolbar"]')).toBeNull();
    expect(container.querySelector("p.is-editor-empty")?.getAttribute("data-placeholder")).toBe("Notes, context, a link…");
  });
});
