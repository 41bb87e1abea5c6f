import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CHANNELS } from "../src/bridge/changeChannel";
import {
  applyChange,
  collectionChannel,
  CollectionStore,
  localWins,
  mergeItems,
  type MergeRules,
  type CollectionRecord,
  type CollectionStoreDefinition,
} from "../src/storage/collectionStore";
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

  // The store's copies: "a" edited here since, "b" as listed before, "c" as listed before.
  const local = [rec("a", 6, "local"), rec("b", 5, "local"), rec("c", 5, "local")];
  const server = { a: rec("a", 5, "server"), b: rec("b", 7, "server"), c: rec("c", 5, "server"), d: rec("d", 1, "server") };
  it.each<[string, Habit[], string[], string[]]>([
    ["the same records in the same order", [server.a, server.b, server.c], [], ["a:local", "b:server", "c:server"]],
    ["the same records in another order", [server.c, server.a, server.b], [], ["c:server", "a:local", "b:server"]],
    ["one more record", [server.a, server.b, server.c, server.d], [], ["a:local", "b:server", "c:server", "d:server"]],
    ["one record fewer, not waiting for its save", [server.a, server.b], [], ["a:local", "b:server"]],
    ["one record fewer, waiting for its save", [server.a, server.b], ["c"], ["a:local", "b:server", "c:local"]],
    ["one record swapped for another", [server.a, server.b, server.d], ["c"], ["a:local", "b:server", "d:server", "c:local"]],
  ])("merges a list with %s", (_, listed, pending, expected) => {
    expect(mergeItems(local, listed, new Set(pending)).map((r) => `${r.id}:${r.name}`)).toEqual(expected);
  });

  const longerName = (local: Habit, listed: Habit) => local.name.length - listed.name.length;
  it.each<[string, MergeRules<Habit>, Habit, Habit, boolean]>([
    ["a strictly newer stamp, whatever the tie rule", { tie: "keepListed" }, rec("a", 6), rec("a", 5), true],
    ["a strictly older stamp, whatever the tie rule", { tie: "keepLocal" }, rec("a", 4), rec("a", 5), false],
    ["equal stamps kept local", { tie: "keepLocal" }, rec("a", 5), rec("a", 5), true],
    ["equal stamps kept listed", { tie: "keepListed" }, rec("a", 5), rec("a", 5), false],
    [
      "equal stamps settled by the tie breaker before the tie rule",
      { tie: "keepListed", breakTie: longerName },
      rec("a", 5, "long"),
      rec("a", 5),
      true,
    ],
    ["the tie breaker's other side", { tie: "keepLocal", breakTie: longerName }, rec("a", 5), rec("a", 5, "long"), false],
    [
      "the tie rule where the breaker has no preference",
      { tie: "keepLocal", breakTie: longerName },
      rec("a", 5, "x"),
      rec("a", 5, "y"),
      true,
    ],
    ["no tie breaker for a newer stamp", { tie: "keepLocal", breakTie: longerName }, rec("a", 5, "long"), rec("a", 6), false],
  ])("keeps the local copy or not: %s", (_, rules, local, listed, kept) => {
    expect(localWins(local, listed, rules)).toBe(kept);
    expect(mergeItems([local], [listed], new Set(), rules)[0]).toBe(kept ? local : listed);
    expect(applyChange([local], { upserted: [listed], removedIds: [] }, rules)[0]).toBe(kept ? local : listed);
  });
});

describe("collection store", () => {
  let native: FakeNative;
  let server: Habit[];
  let saves: Habit[];
  let failSaves: boolean;
  let store: CollectionStore<Habit>;

  function definition(): CollectionStoreDefinition<Habit> {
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
      ...collectionChannel<Habit>(CHANNELS.habits, (record) => ({ ...record, name: String(record.name ?? "") })),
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

  const crossWindowSends = () => native.posted.filter((m) => m.kind === "emit" && m.event === "zintra://habits-changed");

  it("tells other windows only what changed, and keeps its lists to itself", async () => {
    server = Array.from({ length: 50 }, (_, i) => ({ id: `h${i}`, createdAt: 1, updatedAt: 1, name: `Habit ${i}` }));
    const detach = store.attach();
    await flush();
    expect(crossWindowSends()).toEqual([]);
    store.update("h3", { name: "Stretch" });
    store.remove("h4");
    const created = store.create({ name: "Read" });
    const sent = crossWindowSends().map((m) => m.payload as Record<string, unknown>);
    expect(sent.map((p) => p.items)).toEqual([undefined, undefined, undefined]);
    expect(sent.map((p) => p.change)).toEqual([
      { upserted: [expect.objectContaining({ id: "h3", name: "Stretch" })], removedIds: [] },
      { upserted: [], removedIds: ["h4"] },
      { upserted: [created], removedIds: [] },
    ]);
    detach();
  });

  it("applies another window's change and tells this window's views the whole list", async () => {
    server = [
      { id: "h1", createdAt: 1, updatedAt: 1, name: "Walk" },
      { id: "h2", createdAt: 1, updatedAt: 1, name: "Swim" },
    ];
    const detach = store.attach();
    await flush();
    store.update("h2", { name: "Swim far" });
    const heard: Habit[][] = [];
    const stop = collectionChannel<Habit>(CHANNELS.habits, (r) => r).onChanged(({ items }) => items && heard.push(items));
    native.event("zintra://habits-changed", {
      sourceId: "habits-elsewhere",
      source: "habits-store-elsewhere",
      change: {
        upserted: [
          { id: "h1", createdAt: 1, updatedAt: 5, name: "Walk more" },
          { id: "h2", createdAt: 1, updatedAt: 5, name: "older than the local edit" },
          { id: "h9", createdAt: 9, updatedAt: 9, name: 9 },
        ],
        removedIds: [],
      },
    });
    await flush();
    expect(store.getState().items.map((h) => h.name)).toEqual(["9", "Walk more", "Swim far"]);
    expect(heard.at(-1)?.map((h) => h.id)).toEqual(["h9", "h1", "h2"]);
    native.event("zintra://habits-changed", {
      sourceId: "habits-elsewhere",
      source: "elsewhere",
      change: { upserted: [], removedIds: ["h2"] },
    });
    await flush(600);
    expect(store.getState().items.map((h) => h.id)).toEqual(["h9", "h1"]);
    // The queued edit of the record deleted elsewhere is never saved.
    expect(saves).toEqual([]);
    stop();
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
