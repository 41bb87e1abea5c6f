import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { notesStore, useNotes } from "../../src/notes/notesStore";
import { installFakeNative, settle } from "../support/fakeNative";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function NotesView() {
  const { notes } = useNotes();
  return <p>{notes.length}</p>;
}

afterEach(() => vi.useRealTimers());

describe("a view of the notes", () => {
  it("saves an edit still waiting for its pause when the last view goes away", async () => {
    vi.useFakeTimers();
    const fake = installFakeNative();
    fake.handlers.notes_list = () => [{ id: "n1", title: "Draft", createdAt: 1, updatedAt: 1 }];
    fake.handlers.note_folders_list = () => [];
    fake.handlers.note_save = () => ({ status: "synced" });
    fake.handlers.note_files_sync = () => null;
    const container = document.createElement("div");
    const root = createRoot(container);
    await act(async () => {
      root.render(<NotesView />);
      await settle(10);
    });
    expect(container.textContent).toBe("1");
    act(() => notesStore.update("n1", { title: "Typed just now" }));
    act(() => root.unmount());
    await settle(10);
    expect(fake.invocations("note_save").map((args) => (args.note as { title: string }).title)).toEqual(["Typed just now"]);
  });

  it("saves waiting edits at once when the window is hidden", async () => {
    vi.useFakeTimers();
    const fake = installFakeNative();
    fake.handlers.notes_list = () => [{ id: "n2", title: "Draft", createdAt: 1, updatedAt: 1 }];
    fake.handlers.note_folders_list = () => [];
    fake.handlers.note_save = () => ({ status: "synced" });
    fake.handlers.note_files_sync = () => null;
    const root = createRoot(document.createElement("div"));
    await act(async () => {
      root.render(<NotesView />);
      await settle(10);
    });
    act(() => notesStore.update("n2", { title: "Before hiding" }));
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
    await settle(10);
    expect(fake.invocations("note_save").map((args) => (args.note as { title: string }).title)).toEqual(["Before hiding"]);
    Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
    act(() => root.unmount());
  });
});
