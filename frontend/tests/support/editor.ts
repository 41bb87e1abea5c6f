// Tiptap builds its editor while rendering but loads the document on a timer
// of its own, which a busy machine runs late: a test waits for it.
import type { Editor } from "@tiptap/core";
import { act } from "react";
import { vi } from "vitest";

/** Lets `ms` pass on the clock the test runs on, fake or real. */
export const pause = (ms: number): Promise<unknown> =>
  vi.isFakeTimers() ? vi.advanceTimersByTimeAsync(ms) : new Promise((resolve) => setTimeout(resolve, ms));

/** Waits until the editor in `container` has loaded its document. */
export async function editorCreated(container: HTMLElement): Promise<void> {
  const created = () => (container.querySelector(".ProseMirror") as (HTMLElement & { editor?: Editor }) | null)?.editor?.isInitialized;
  while (!created()) {
    await act(async () => {
      await pause(5);
    });
  }
}
