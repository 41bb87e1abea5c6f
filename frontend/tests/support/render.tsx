// A React root of its own for each test, mounted in the document and taken down after it.
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach } from "vitest";
import { settle } from "./fakeNative";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface TestRoot {
  render(node: ReactNode): Promise<void>;
  /** Runs a user action and lets the calls it started answer. */
  act(action: () => void): Promise<void>;
  /** A fresh root in the same place, as a view opened again. */
  remount(): void;
}

export function useTestRoot(): TestRoot {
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
  });
  return {
    async render(node) {
      await act(async () => {
        root.render(node);
        await settle(10);
      });
    },
    async act(action) {
      await act(async () => {
        action();
        await settle(20);
      });
    },
    remount() {
      act(() => root.unmount());
      root = createRoot(container);
    },
  };
}
