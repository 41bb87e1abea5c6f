import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ErrorBoundary } from "../src/widgets/ErrorBoundary";
import { ContextMenuProvider, useContextMenu, type ContextMenuItem } from "../src/widgets/ContextMenu";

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
