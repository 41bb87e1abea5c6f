import { beforeEach, describe, expect, it } from "vitest";
import {
  loadCategories,
  normalizeCategory,
  readCategories,
  reconcileCategories,
  saveCategories,
  type Category,
} from "../../src/tasks/categories";
import { applyOverlay, healOrphanedOverlays, normalizeTaskOverlay, orphanedOverlays, splitOverlayPatch } from "../../src/tasks/overlays";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";
import { task } from "./support";

const DAY = 86_400_000;

describe("categories", () => {
  it.each([
    [
      { id: "c", color: "TEAL ", icon: "rocket" },
      { color: "teal", icon: "tag", escalateEveryMinutes: 30, name: "Untitled", style: "nudge" },
    ],
    [
      { id: "c", escalateEveryMinutes: 5000, style: "alarm", mandatory: "yes", name: "  Work " },
      { escalateEveryMinutes: 1440, style: "alarm", mandatory: false, name: "Work" },
    ],
    [
      { id: "c", escalateEveryMinutes: "10", color: "ink3", icon: "dollar" },
      { escalateEveryMinutes: 30, color: "ink3", icon: "dollar" },
    ],
  ])("reads %j", (input, expected) => {
    expect(normalizeCategory(input, 7)).toMatchObject(expected);
  });

  it("drops records without an id", () => {
    expect(normalizeCategory({ id: "" })).toBeNull();
    expect(normalizeCategory("x")).toBeNull();
  });

  const cat = (id: string, updatedAt: number, createdAt = 1): Category => normalizeCategory({ id, name: id, updatedAt, createdAt })!;

  it("lets the native list decide which exist and the newer copy win", () => {
    const { merged, toSave } = reconcileCategories([cat("a", 5), cat("b", 1), cat("gone", 9)], [cat("b", 2, 0), cat("a", 5, 2)]);
    expect(merged.map((c) => `${c.id}:${c.updatedAt}`)).toEqual(["b:2", "a:5"]);
    expect(toSave).toEqual([]);
    expect(reconcileCategories([cat("a", 6)], [cat("a", 5)]).toSave.map((c) => c.id)).toEqual(["a"]);
  });

  describe("loading in the window", () => {
    let native: FakeNative;
    beforeEach(() => {
      localStorage.clear();
      native = installFakeNative();
    });

    it("removes from the cache what the native list no longer has, and sends newer local copies", async () => {
      localStorage.setItem("zintra.categories", JSON.stringify([cat("stale", 1), cat("edited", 9)]));
      native.handlers.categories_list = () => [cat("edited", 3), cat("fresh", 1)];
      native.handlers.category_save = () => null;
      await loadCategories();
      expect(readCategories().map((c) => c.id)).toEqual(["edited", "fresh"]);
      expect(native.invocations("category_save").map((a) => (a.category as Category).id)).toEqual(["edited"]);
    });

    it("keeps a new category the list lacks while its save is on the way, and drops it once the save is done", async () => {
      let finishSave = () => {};
      native.handlers.category_save = () => new Promise<null>((resolve) => (finishSave = () => resolve(null)));
      native.handlers.categories_list = () => [];
      saveCategories([cat("new", 2)]);
      await loadCategories();
      expect(readCategories().map((c) => c.id)).toEqual(["new"]);
      finishSave();
      await settle();
      await loadCategories();
      expect(readCategories()).toEqual([]);
    });
  });
});

describe("task overlays", () => {
  const overlays = new Map([
    ["shared", normalizeTaskOverlay({ id: "shared", categoryId: " work ", reminders: { leadMinutes: [5] }, updatedAt: 1 })],
  ]);

  it("paints a shared task with the user's own category and reminders, and leaves other tasks alone", () => {
    const shared = task({ id: "shared", categoryId: "theirs", share: { id: "s", owner: { id: "o", email: "o@example.test" } } });
    expect(applyOverlay(shared, overlays)).toMatchObject({ categoryId: "work", reminders: { leadMinutes: [5] } });
    const withoutOverlay = applyOverlay({ ...shared, id: "other" }, overlays);
    expect(withoutOverlay.categoryId).toBeUndefined();
    expect(applyOverlay(task({ id: "shared", categoryId: "mine" }), overlays).categoryId).toBe("mine");
  });

  it("splits a patch into the overlay's part and the task's", () => {
    expect(splitOverlayPatch({ title: "x", categoryId: undefined })).toEqual({
      overlayPatch: { categoryId: undefined },
      taskPatch: { title: "x" },
    });
  });

  it("removes an orphan only once it is more than seven days old", async () => {
    const now = 100 * DAY;
    const list = [
      normalizeTaskOverlay({ id: "gone-old", updatedAt: now - 8 * DAY }),
      normalizeTaskOverlay({ id: "gone-new", updatedAt: now - 6 * DAY }),
      normalizeTaskOverlay({ id: "kept", updatedAt: 0 }),
    ];
    expect(orphanedOverlays([{ id: "kept" }], list, now).map((o) => o.id)).toEqual(["gone-old"]);
    const native = installFakeNative();
    native.handlers.tasks_list = () => [{ id: "kept" }];
    native.handlers.task_overlays_list = () => list;
    native.handlers.task_overlay_delete = () => null;
    expect(await healOrphanedOverlays(now)).toBe(1);
    expect(native.invocations("task_overlay_delete")).toEqual([{ id: "gone-old" }]);
  });
});
