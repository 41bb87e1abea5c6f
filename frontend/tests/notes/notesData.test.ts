import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { buildFolderTree, folderPath } from "../../src/notes/notebooks";
import { filterNotes, linkedFrom, searchNotes, sortNotes } from "../../src/notes/noteFilters";
import { normalizeNote, normalizeNoteFolder, type Note } from "../../src/notes/noteRecord";
import { NotesStore, WriteQueue } from "../../src/notes/notesStore";
import { noteExcerpt, relativeNoteDate } from "../../src/notes/noteText";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";

const note = (fields: Record<string, unknown>): Note => normalizeNote({ id: "n1", title: "", createdAt: 1, updatedAt: 1, ...fields });

describe("note records", () => {
  it("clean malformed fields to their defaults", () => {
    const read = normalizeNote({ id: "a", color: "mauve", folderId: 7, tags: ["x", 3, "y"], createdAt: 5, pinned: "yes" });
    expect(read.color).toBeUndefined();
    expect("folderId" in read).toBe(false);
    expect(read.tags).toEqual(["x", "y"]);
    expect(read.updatedAt).toBe(5);
    expect(read.pinned).toBe(false);
    const bare = normalizeNote({ id: "b" }, 1000);
    expect([bare.createdAt, bare.updatedAt]).toEqual([1000, 1000]);
    expect(normalizeNote({ folderId: null, color: null, deletedAt: null })).toMatchObject({ folderId: null, color: null, deletedAt: null });
    expect(normalizeNote({}).id).not.toBe("");
    expect(normalizeNoteFolder({ id: "f", parentId: 3, color: 4 })).toMatchObject({ parentId: null, name: "" });
    expect("color" in normalizeNoteFolder({ color: 4 })).toBe(false);
  });

  it("read the share members and drop an invalid share", () => {
    const shared = normalizeNote({ share: { id: "s1", owner: { id: "u2", email: "b@x.org" } } });
    expect(shared.share).toEqual({ id: "s1", role: "editor", owner: { id: "u2", email: "b@x.org", displayName: null } });
    expect(normalizeNote({ share: { id: "", owner: { id: "u", email: "e" } }, sharedWith: [] }).share).toBeUndefined();
    expect(normalizeNote({ sharedWith: [] }).sharedWith).toBeUndefined();
  });
});

describe("notebooks", () => {
  const folders = [
    normalizeNoteFolder({ id: "c", name: "C", parentId: "b" }),
    normalizeNoteFolder({ id: "b", name: "b", parentId: "a" }),
    normalizeNoteFolder({ id: "a2", name: "alpha", parentId: null }),
    normalizeNoteFolder({ id: "a", name: "Zeta", parentId: null }),
    normalizeNoteFolder({ id: "orphan", name: "O", parentId: "gone" }),
    normalizeNoteFolder({ id: "x", name: "X", parentId: "y" }),
    normalizeNoteFolder({ id: "y", name: "Y", parentId: "x" }),
  ];

  it("build a sorted tree with depths, leaving out orphans and loops", () => {
    const tree = buildFolderTree(folders);
    expect(tree.map((node) => node.folder.id)).toEqual(["a2", "a"]);
    expect(tree[1].children[0].folder.id).toBe("b");
    expect(tree[1].children[0].children[0]).toMatchObject({ depth: 2, folder: { id: "c" } });
  });

  it("follow a path to the root, stopping at a loop or a missing parent", () => {
    expect(folderPath(folders, "c").map((folder) => folder.id)).toEqual(["a", "b", "c"]);
    expect(folderPath(folders, "x").map((folder) => folder.id)).toEqual(["y", "x"]);
    expect(folderPath(folders, "orphan").map((folder) => folder.id)).toEqual(["orphan"]);
    expect(folderPath(folders, undefined)).toEqual([]);
  });
});

describe("note texts", () => {
  it("make a one-line excerpt without Markdown", () => {
    expect(noteExcerpt("# Plan\n\nWe **ship** the [beta](https://x.org) now")).toBe("Plan We ship the beta now");
    expect(noteExcerpt("```\ncode\n```\nafter `x` ![img](a.png)")).toBe("after x");
    expect(noteExcerpt("one two three four", 9)).toBe("one two…");
  });

  it("label yesterday 23:59 as yesterday whatever the hour now", () => {
    const now = new Date(2026, 2, 10, 0, 5).getTime();
    expect(relativeNoteDate(new Date(2026, 2, 9, 23, 59).getTime(), now)).toBe("Yesterday");
    expect(relativeNoteDate(new Date(2026, 2, 10, 0, 1).getTime(), now)).toMatch(/^Today /);
  });
});

describe("library filters", () => {
  const notes = [
    note({ id: "p", title: "Gamma", pinned: true, updatedAt: 1 }),
    note({ id: "b", title: "beta", tags: ["LAB"], updatedAt: 5, folderId: "f1" }),
    note({ id: "t", title: "alpha", pinned: true, deletedAt: 9, updatedAt: 9 }),
    note({ id: "l", title: "", body: "see zintra-note:b and zintra-note:p2", updatedAt: 3 }),
  ];

  it("sort by title with pinned notes first, except in the trash", () => {
    expect(sortNotes(filterNotes(notes, "all"), "title").map((n) => n.id)).toEqual(["p", "b", "l"]);
    expect(sortNotes(notes, "title", false).map((n) => n.id)).toEqual(["t", "b", "p", "l"]);
    expect(filterNotes(notes, "trash").map((n) => n.id)).toEqual(["t"]);
    expect(filterNotes(notes, { folderId: "f1" }).map((n) => n.id)).toEqual(["b"]);
  });

  it("search titles, bodies and tags ignoring case", () => {
    expect(searchNotes(notes, " ab ").map((n) => n.id)).toEqual(["b"]);
  });

  it("list the notes that link here, and not those linking to a longer id", () => {
    expect(linkedFrom(notes, "b").map((n) => n.id)).toEqual(["l"]);
    expect(linkedFrom(notes, "p")).toEqual([]);
  });
});

describe("notes store", () => {
  let fake: FakeNative;
  let saved: Array<Record<string, unknown>>;

  beforeEach(() => {
    vi.useFakeTimers();
    fake = installFakeNative();
    saved = [];
    fake.handlers.notes_list = () => [{ id: "n1", title: "First", createdAt: 1, updatedAt: 1 }];
    fake.handlers.note_save = (args) => {
      saved.push(args.note as Record<string, unknown>);
      return { status: "synced" };
    };
    fake.handlers.note_files_sync = () => null;
    fake.handlers.note_delete = () => null;
  });
  afterEach(() => vi.useRealTimers());

  async function loadedStore(): Promise<NotesStore> {
    const store = new NotesStore();
    await store.load();
    return store;
  }

  it("sends one save with the last state after edits within the pause", async () => {
    const store = await loadedStore();
    store.update("n1", { title: "A" });
    await vi.advanceTimersByTimeAsync(300);
    store.update("n1", { title: "AB" });
    expect(store.getState().saveState.n1).toBe("pending");
    await vi.advanceTimersByTimeAsync(499);
    expect(saved).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(saved.map((note) => note.title)).toEqual(["AB"]);
    expect(store.getState().saveState.n1).toBe("synced");
  });

  it("saves a waiting edit at once when flushed", async () => {
    const store = await loadedStore();
    store.update("n1", { title: "Typed" });
    await store.flushPending();
    expect(saved.map((note) => note.title)).toEqual(["Typed"]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(saved).toHaveLength(1);
  });

  it("trashes at once keeping updatedAt, and restores without a notebook", async () => {
    const store = await loadedStore();
    store.update("n1", { folderId: "f" });
    await store.flushPending();
    const before = store.getState().notes[0].updatedAt;
    store.trash("n1");
    await vi.advanceTimersByTimeAsync(0);
    await settle();
    expect(saved.at(-1)).toMatchObject({ updatedAt: before });
    expect(typeof saved.at(-1)?.deletedAt).toBe("number");
    vi.setSystemTime(before + 5000);
    store.restore("n1");
    await store.flushPending();
    expect(saved.at(-1)).toMatchObject({ deletedAt: null, folderId: null, updatedAt: before + 5000 });
  });

  it("reloads after a conflict and keeps a failed save for the next retry", async () => {
    const store = await loadedStore();
    fake.handlers.note_save = () => ({ status: "conflict" });
    store.update("n1", { title: "Mine" });
    await store.flushPending();
    await settle(10);
    expect(fake.invocations("notes_list")).toHaveLength(2);
    expect(store.getState().saveState.n1).toBe("conflict");
    fake.handlers.note_save = () => {
      throw new Error("disk full");
    };
    store.update("n1", { title: "Again" });
    await store.flushPending();
    expect(store.getState().saveState.n1).toBe("error");
    fake.handlers.note_save = () => ({ status: "savedLocally" });
    await store.retryFailed();
    expect(store.getState().saveState.n1).toBe("local");
  });

  it("writes saves and deletes in the order they were made", async () => {
    const order: string[] = [];
    let releaseFirst: () => void = () => {};
    fake.handlers.note_save = (args) => {
      const title = (args.note as { title: string }).title;
      order.push(`save ${title}`);
      return title === "slow" ? new Promise((resolve) => (releaseFirst = () => resolve({ status: "synced" }))) : { status: "synced" };
    };
    fake.handlers.note_delete = () => {
      order.push("delete");
      return null;
    };
    const store = await loadedStore();
    store.update("n1", { title: "slow" });
    void store.flushPending();
    await settle();
    store.remove("n1");
    await settle(10);
    expect(order).toEqual(["save slow"]);
    releaseFirst();
    await settle(10);
    expect(order).toEqual(["save slow", "delete"]);
  });

  it("keeps a note being typed when a list arrives", async () => {
    const store = await loadedStore();
    store.update("n1", { title: "Local" });
    await store.reloadIfIdle();
    expect(fake.invocations("notes_list")).toHaveLength(1);
    await store.load();
    expect(store.getState().notes[0].title).toBe("Local");
  });

  it("reports the note's attachments after saving it", async () => {
    const store = await loadedStore();
    store.update("n1", {
      blocks: [
        { id: "b1", type: "image", props: { src: "zintra-attachment://a1" } },
        { id: "b2", type: "image", props: { src: "zintra-attachment://a1" } },
        { id: "b3", type: "file", props: { attachmentId: "a2" } },
      ],
    });
    await store.flushPending();
    await settle();
    expect(fake.invocations("note_files_sync")).toEqual([{ noteId: "n1", attachmentIds: ["a1", "a2"] }]);
  });
});

describe("write queue", () => {
  it("runs the next task after a failed one", async () => {
    const queue = new WriteQueue();
    const failed = queue.run(() => Promise.reject(new Error("no")));
    const next = queue.run(() => Promise.resolve(2));
    await expect(failed).rejects.toThrow("no");
    await expect(next).resolves.toBe(2);
  });
});
