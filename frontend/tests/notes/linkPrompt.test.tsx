import { act } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { LinkPrompt, type LinkPromptState } from "../../src/notes/editor/EditorMenus";
import { useTestRoot } from "../support/render";

const root = useTestRoot();
let editor: HTMLDivElement;
beforeEach(() => {
  // The note's text, which has the focus when the prompt opens.
  editor = document.createElement("div");
  editor.contentEditable = "true";
  editor.tabIndex = 0;
  document.body.appendChild(editor);
  editor.focus();
});
afterEach(() => editor.remove());

// The end of the selection: a spot in the text that no element of its own holds.
const prompt: LinkPromptState = { from: 3, to: 3, href: "", text: "", anchor: { left: 120, top: 200, width: 0, height: 18 } };

const frames = async (count: number) => {
  for (let frame = 0; frame < count; frame += 1) await act(() => new Promise((resolve) => requestAnimationFrame(resolve)));
};
const dialog = () => document.querySelector<HTMLElement>(".note-link-prompt");
const press = (key: string) =>
  act(() => {
    (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  });

describe("link prompt", () => {
  const applied: [string, string][] = [];
  let cancelled = 0;
  const render = (open: boolean) =>
    root.render(
      open ? <LinkPrompt prompt={prompt} onApply={(href, text) => applied.push([href, text])} onCancel={() => (cancelled += 1)} /> : null,
    );
  beforeEach(() => {
    applied.length = 0;
    cancelled = 0;
  });

  it("opens under the spot in the text with the focus in its address", async () => {
    await render(true);
    await frames(3);
    expect(dialog()?.getAttribute("role")).toBe("dialog");
    expect(dialog()?.style.left).toBe("120px");
    expect(dialog()?.style.top).toBe(`${200 + 18 + 4}px`);
    expect(dialog()?.style.visibility).toBe("visible");
    expect(document.activeElement?.getAttribute("placeholder")).toBe("https://example.com");
  });

  it("is cancelled by Escape and gives the focus back to the text", async () => {
    await render(true);
    await frames(3);
    press("Escape");
    expect(cancelled).toBe(1);
    await render(false);
    expect(dialog()).toBeNull();
    expect(document.activeElement).toBe(editor);
  });

  it("stays open on a press elsewhere, so that a link half typed is kept, and applies the address as typed on Enter", async () => {
    await render(true);
    await frames(3);
    const address = document.activeElement as HTMLInputElement;
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(address, "example.com");
      address.dispatchEvent(new Event("input", { bubbles: true }));
    });
    act(() => {
      document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    });
    expect(cancelled).toBe(0);
    expect(dialog()).not.toBeNull();
    press("Enter");
    expect(applied).toEqual([["https://example.com", ""]]);
  });
});
