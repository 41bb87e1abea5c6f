import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CHANNELS, createChangeChannel } from "../src/bridge/changeChannel";
import { CollectionStore, mergeItems, type CollectionRecord, type CollectionStoreDefinition } from "../src/storage/collectionStore";
import { createCell, guardedJson, isStringList, memberOf, numberInRange } from "../src/storage/cell";
import { themeCell } from "../src/appearance/theme";
import { installFakeNative, settle, type FakeNative } from "./support/fakeNative";

interface Habit extends CollectionRecord {
  name: string;
}

describe("storage cells", () => {
  beforeEach(() => localStorage.clear());

  it("read the default when absent, unparseable or out of range", () => {
    const width = createCell({ key: "zintra.sidebarWidth", defaultValue: 240, parse: numberInRange(220, 360) });
    expect(width.read()).toBe(240);
    for (const text of ["", "abc", "219", "361", "Infinity"]) {
      localStorage.setItem("zintra.sidebarWidth", text);
      expect(width.read()).toBe(240);
    }
    width.write(300);
    expect(width.read()).toBe(300);
    width.remove();
    expect(width.exists()).toBe(false);
  });

  it("a stored theme of 'blue' reads as light", () => {
    localStorage.setItem("zintra.theme", "blue");
    expect(themeCell.read()).toBe("light");
  });

  it("guarded JSON accepts only what the guard accepts", () => {
    const pins = createCell({ key: "zintra.sidebarPinned", defaultValue: [] as string[], parse: guardedJson(isStringList) });
    localStorage.setItem("zintra.sidebarPinned", '["habits", 3]');
    expect(pins.read()).toEqual([]);
    localStorage.setItem("zintra.sidebarPinned", '["habits"]');
    expect(pins.read()).toEqual(["habits"]);
    expect(memberOf(["a", "b"])("c")).toBeNull();
  });

  it("storage errors fall back to the default and are ignored on write", () => {
    const cell = createCell({ key: "zintra.x", defaultValue: "d" });
    const get = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    const set = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    expect(cell.read()).toBe("d");
    expect(() => cell.write("v")).not.toThrow();
    get.mockRestore();
    set.mockRestore();
  });
});

describe("merge of a list result", () => {
  const rec = (id: string, updatedAt: number, name = id): Habit => ({ id, createdAt: 0, updatedAt, name });

  it("keeps strictly newer local copies and pending local records only", () => {
    const current = [rec("a", 5, "local"), rec("b", 5, "local"), rec("c", 1), rec("d", 1)];
    const listed = [rec("a", 4, "server"), rec("b", 5, "server")];
    const merged = mergeItems(current, listed, new Set(["c"]));
    expect(merged.map((r) => `${r.id}:${r.name}`)).toEqual(["a:local", "b:server", "c:c"]);
  });
});

describe("collection store", () => {
  let native: FakeNative;
  let server: Habit[];
  let saves: Habit[];
  let failSaves: boolean;
  let store: CollectionStore<Habit>;

  function definition(): CollectionStoreDefinition<Habit> {
    const channel = createChangeChannel<{ items: Habit[] }>(CHANNELS.habits);
    return {
      collection: "habits",
      label: "habit",
      list: async () => server.map((h) => ({ ...h })),
      save: async (record) => {
        saves.push(record);
        if (failSaves) throw new Error("offline");
      },
      remove: async (id) => {
        server = server.filter((h) => h.id !== id);
      },
      make: (partial) => ({
        id: partial.id ?? `h-${Math.random()}`,
        createdAt: Date.now(),
        updatedAt: Date.now(),
        name: partial.name ?? "",
      }),
      normalize: (record) => ({ ...record, name: String(record.name ?? "") }),
      emitChanged: (items, source) => channel.emit({ items, source } as never),
      onChanged: (handler) =>
        channel.subscribe((p) => handler((p as unknown as { items: Habit[] }).items, (p as unknown as { source: string }).source)),
    };
  }

  beforeEach(() => {
    vi.useFakeTimers();
    native = installFakeNative();
    server = [{ id: "h1", createdAt: 1, updatedAt: 1, name: "Walk" }];
    saves = [];
    failSaves = false;
    store = new CollectionStore(definition());
    vi.spyOn(console, "warn").mockImplementation(() => {});
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  const flush = async (ms = 0) => {
    await vi.advanceTimersByTimeAsync(ms);
    await settle();
  };

  it("loads on the first subscriber and shares items with the next", async () => {
    const detach = store.attach();
    await flush();
    expect(store.getState()).toMatchObject({ loaded: true, items: [{ id: "h1" }] });
    const second = store.attach();
    expect(store.getState().items).toHaveLength(1);
    second();
    detach();
  });

  it("two edits within 500 ms produce one save with the second state", async () => {
    const detach = store.attach();
    await flush();
    store.update("h1", { name: "Run" });
    await flush(200);
    store.update("h1", { name: "Swim" });
    await flush(499);
    expect(saves).toHaveLength(0);
    await flush(1);
    expect(saves.map((s) => s.name)).toEqual(["Swim"]);
    detach();
  });

  it("a workspace notice during a pending save waits for the save, then reloads once", async () => {
    const detach = store.attach();
    await flush();
    const list = vi.spyOn(store as unknown as { load: () => Promise<void> }, "load");
    store.update("h1", { name: "Run" });
    native.event("zintra://workspace-changed", { collection: "habits" });
    await flush(300);
    expect(list).toHaveBeenCalledTimes(1);
    expect(saves).toHaveLength(0);
    server = [{ ...server[0], name: "Run", updatedAt: Date.now() + 1 }];
    await flush(300);
    expect(saves).toHaveLength(1);
    expect(list.mock.calls.length).toBeGreaterThanOrEqual(2);
    expect(store.getState().items[0].name).toBe("Run");
    detach();
  });

  it("a local record survives lists while its save is pending and goes once the save failed", async () => {
    const detach = store.attach();
    await flush();
    failSaves = true;
    let release!: () => void;
    const definitionSave = (store as unknown as { def: CollectionStoreDefinition<Habit> }).def;
    const originalSave = definitionSave.save;
    definitionSave.save = (record) =>
      new Promise((_, reject) => {
        saves.push(record);
        release = () => reject(new Error("offline"));
      });
    store.create({ id: "h2", name: "Read" });
    store.refresh();
    await flush();
    expect(store.getState().items.map((h) => h.id)).toContain("h2");
    release();
    await flush();
    definitionSave.save = originalSave;
    store.refresh();
    await flush();
    expect(store.getState().items.map((h) => h.id)).toEqual(["h1"]);
    detach();
  });

  it("a record deleted elsewhere while an edit is queued is dropped and its save cancelled", async () => {
    const detach = store.attach();
    await flush();
    store.update("h1", { name: "Run" });
    server = [];
    // Another view's store of the same collection lists and announces the result.
    const other = new CollectionStore(definition());
    const detachOther = other.attach();
    await flush();
    await flush(600);
    expect(store.getState().items).toEqual([]);
    expect(saves).toEqual([]);
    detachOther();
    detach();
  });

  it("a failed list keeps the items and marks the store loaded", async () => {
    const def = (store as unknown as { def: CollectionStoreDefinition<Habit> }).def;
    def.list = async () => {
      throw new Error("offline");
    };
    const detach = store.attach();
    await flush();
    expect(store.getState()).toEqual({ items: [], loaded: true });
    detach();
  });
});
