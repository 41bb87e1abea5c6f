import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ErrorBoundary } from "../src/widgets/ErrorBoundary";
import { ContextMenuProvider, useContextMenu, type ContextMenuItem } from "../src/widgets/ContextMenu";
import { RadioGroup } from "../src/widgets/RadioGroup";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
// React reports render errors to the window as well; they are expected here.
const quiet = (event: ErrorEvent) => event.preventDefault();
beforeEach(() => {
  window.addEventListener("error", quiet);
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
  window.removeEventListener("error", quiet);
});

let broken = true;
function Fragile() {
  if (broken) throw new Error("could not read tasks");
  return <p>page</p>;
}

describe("crash boundary", () => {
  it("shows the fallback for a render error and renders again on a new reset key or a retry", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    broken = true;
    let retry = () => {};
    const render = (key: string) =>
      act(() =>
        root.render(
          <ErrorBoundary
            label="tasks page"
            resetKey={key}
            fallback={(e, again) => {
              retry = again;
              return <p>crashed: {e.message}</p>;
            }}
          >
            <Fragile />
          </ErrorBoundary>,
        ),
      );
    render("a");
    expect(container.textContent).toBe("crashed: could not read tasks");
    expect(error.mock.calls.some((call) => call[0] === "[zintra] tasks page crashed:")).toBe(true);
    broken = false;
    render("b");
    expect(container.textContent).toBe("page");
    broken = true;
    render("c");
    broken = false;
    act(() => retry());
    expect(container.textContent).toBe("page");
    error.mockRestore();
  });
});

function Target({ items }: { items: ContextMenuItem[] }) {
  const { onContextMenu } = useContextMenu({ getContextMenuItems: () => items, contextMenuTitle: "Task" });
  return (
    <button id="target" onContextMenu={onContextMenu}>
      target
    </button>
  );
}

describe("radio group", () => {
  it("marks the chosen option, names a drawn one, and reports a click with the option itself", () => {
    const onChange = vi.fn();
    const sizes = [{ id: "s" }, { id: "m" }, { id: "l" }];
    act(() =>
      root.render(
        <RadioGroup
          label="Size"
          options={sizes}
          value={sizes[1]}
          onChange={onChange}
          keyOf={(size) => size.id}
          optionClass={(size) => `size-${size.id}`}
          chosenClass="is-on"
          nameOf={(size) => `size ${size.id}`}
          titled
        />,
      ),
    );
    const group = container.querySelector('[role="radiogroup"]')!;
    expect(group.getAttribute("aria-label")).toBe("Size");
    expect(group.getAttribute("data-arrows")).toBe("horizontal");
    const buttons = [...group.querySelectorAll("button")];
    expect(buttons.map((b) => [b.className, b.getAttribute("aria-checked"), b.title])).toEqual([
      ["size-s", "false", "size s"],
      ["size-m is-on", "true", "size m"],
      ["size-l", "false", "size l"],
    ]);
    act(() => buttons[2].click());
    expect(onChange).toHaveBeenCalledWith(sizes[2]);
  });
});

describe("context menu", () => {
  const rightClick = () => {
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 10, clientY: 10 });
    act(() => {
      document.getElementById("target")!.dispatchEvent(event);
    });
    return event;
  };

  it("opens the app's menu, runs a choice after closing, and never shows the browser's", () => {
    const chosen = vi.fn();
    act(() =>
      root.render(
        <ContextMenuProvider>
          <Target items={[{ id: "done", label: "Mark done", onSelect: chosen }]} />
        </ContextMenuProvider>,
      ),
    );
    expect(rightClick().defaultPrevented).toBe(true);
    const item = document.querySelector<HTMLButtonElement>('[role="menuitem"]')!;
    expect(document.querySelector('[role="menu"]')!.getAttribute("aria-label")).toBe("Task");
    act(() => item.click());
    expect(chosen).toHaveBeenCalledOnce();
    expect(document.querySelector('[role="menu"]')).toBeNull();
  });

  it("opens nothing for a target without items", () => {
    act(() =>
      root.render(
        <ContextMenuProvider>
          <Target items={[]} />
        </ContextMenuProvider>,
      ),
    );
    expect(rightClick().defaultPrevented).toBe(true);
    expect(document.querySelector('[role="menu"]')).toBeNull();
  });

  it("refuses to work outside its provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => act(() => root.render(<Target items={[]} />))).toThrow("useContextMenu must be used inside ContextMenuProvider");
  });
});

describe("keyboard in lists, menus and dialogs", () => {
  let stopNavigation: () => void = () => {};
  beforeEach(async () => {
    vi.spyOn(HTMLElement.prototype, "getClientRects").mockReturnValue([{}] as unknown as DOMRectList);
    const { installKeyboardNavigation } = await import("../src/widgets/keyboardNavigation");
    stopNavigation = installKeyboardNavigation();
  });
  afterEach(() => stopNavigation());

  const key = (key: string, init: KeyboardEventInit = {}) =>
    act(() => {
      (document.activeElement ?? document.body).dispatchEvent(
        new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init }),
      );
    });
  const focusedText = () => document.activeElement?.textContent?.trim();

  it("the select list opens from the keyboard on the chosen option, moves with the arrows, and gives the focus back", async () => {
    const { Select } = await import("../src/widgets/Select");
    const chosen: string[] = [];
    const options = [
      { value: "a", label: "Alpha" },
      { value: "b", label: "Beta" },
      { value: "c", label: "Gamma" },
    ];
    act(() => root.render(<Select value="b" onChange={(value) => chosen.push(value)} options={options} />));
    const trigger = container.querySelector<HTMLButtonElement>("button.select")!;
    trigger.focus();
    key("ArrowDown", { altKey: true });
    // The list is placed, and shown, a frame or two after it opens.
    for (let frame = 0; frame < 5; frame += 1) await act(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    expect(focusedText()).toMatch(/^Beta/);
    expect(document.activeElement?.getAttribute("aria-selected")).toBe("true");
    key("ArrowDown");
    expect(focusedText()).toBe("Gamma");
    key("ArrowDown");
    expect(focusedText()).toBe("Alpha");
    act(() => (document.activeElement as HTMLElement).click());
    expect(chosen).toEqual(["a"]);
    expect(document.activeElement).toBe(trigger);

    key("F4");
    key("Escape");
    expect(document.querySelector(".select__list")).toBeNull();
    expect(document.activeElement).toBe(trigger);
  });

  it("the context menu takes the focus on its first entry, moves with the arrows, and gives it back on Escape", () => {
    const selected: string[] = [];
    const items: ContextMenuItem[] = [
      { id: "one", label: "One", onSelect: () => selected.push("one") },
      { id: "off", label: "Off", disabled: true, onSelect: () => selected.push("off") },
      { id: "two", label: "Two", onSelect: () => selected.push("two") },
    ];
    function Target() {
      const { onContextMenu } = useContextMenu({ getContextMenuItems: () => items });
      return (
        <button type="button" onContextMenu={onContextMenu}>
          target
        </button>
      );
    }
    act(() =>
      root.render(
        <ContextMenuProvider>
          <Target />
        </ContextMenuProvider>,
      ),
    );
    const target = container.querySelector("button")!;
    target.focus();
    key("F10", { shiftKey: true });
    expect(focusedText()).toBe("One");
    key("ArrowDown");
    expect(focusedText()).toBe("Two");
    key("Escape");
    expect(document.querySelector(".context-menu")).toBeNull();
    expect(document.activeElement).toBe(target);
  });

  it("the confirm dialog starts on Cancel and hands the focus back when it closes", async () => {
    const { ConfirmDialog } = await import("../src/widgets/ConfirmDialog");
    const opener = document.createElement("button");
    document.body.appendChild(opener);
    opener.focus();
    const confirmed: boolean[] = [];
    const render = (open: boolean) =>
      act(() =>
        root.render(
          <ConfirmDialog open={open} title="Close?" onConfirm={() => confirmed.push(true)} onCancel={() => confirmed.push(false)} />,
        ),
      );
    render(true);
    expect(document.activeElement?.getAttribute("data-testid")).toBe("confirm-cancel");
    render(false);
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });
});
