import { beforeEach, describe, expect, it } from "vitest";
import { folders } from "../../src/folders/folderStore";
import { MembershipHealer, ORPHAN_AGE_MS, startMembershipHealing } from "../../src/projects/healing";
import { listTasks } from "../../src/tasks/taskStore";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";

const NOW = 1_800_000_000_000;
const DAY = 24 * 60 * 60 * 1000;
const aged = (days: number) => NOW - days * DAY;

let native: FakeNative;
let items: Record<string, unknown>[];
let dates: Record<string, unknown>[];
let tasks: Record<string, unknown>[];

beforeEach(() => {
  native = installFakeNative();
  items = [];
  dates = [];
  tasks = [{ id: "t1" }];
  const empty = () => [];
  native.handlers = {
    folders_list: () => [{ id: "f1" }],
    folder_items_list: () => items,
    tasks_list: () => tasks,
    notes_list: empty,
    finance_load: () => ({}),
    flashcard_decks_list: empty,
    attachment_list: empty,
    folder_expenses_list: empty,
    folder_links_list: empty,
    folder_dates_list: () => dates,
    folder_item_delete: ({ id }) => {
      items = items.filter((item) => item.id !== id);
      return null;
    },
    folder_date_delete: ({ id }) => {
      dates = dates.filter((date) => date.id !== id);
      return null;
    },
  };
});

const membership = (folderId: string, section: string, itemId: string, updatedAt: number, extra = {}) => ({
  id: `fi:${folderId}:${section}:${itemId}`,
  folderId,
  section,
  itemId,
  createdAt: updatedAt,
  updatedAt,
  ...extra,
});

describe("membership healing", () => {
  it("deletes an 8-day-old unreferenced date on the second run that finds it, and keeps a 6-day-old one", async () => {
    dates = [
      { id: "fd-old", title: "Launch", start: "2026-01-01", updatedAt: aged(8) },
      { id: "fd-new", title: "Review", start: "2026-01-02", updatedAt: aged(6) },
    ];
    const healer = new MembershipHealer();
    expect(await healer.run(NOW)).toBe(0);
    expect(await healer.run(NOW)).toBe(1);
    expect(native.invocations("folder_date_delete")).toEqual([{ id: "fd-old" }]);
  });

  it("heals an old membership whose task is gone, never a young one or a collaborator's", async () => {
    const share = { id: "s1", role: "editor", owner: { id: "u2", email: "ana@example.com", displayName: "Ana" } };
    items = [
      membership("f1", "task", "gone", aged(8)),
      membership("f1", "task", "young", aged(6)),
      membership("f1", "task", "theirs", aged(30), { share }),
      membership("f1", "task", "t1", aged(30)),
      membership("f-missing", "task", "t1", aged(8)),
    ];
    const healer = new MembershipHealer();
    await healer.run(NOW);
    expect(await healer.run(NOW)).toBe(2);
    expect(
      native
        .invocations("folder_item_delete")
        .map((args) => args.id)
        .sort(),
    ).toEqual(["fi:f-missing:task:t1", "fi:f1:task:gone"]);
  });

  it("never deletes on the evidence of an empty list", async () => {
    tasks = [];
    items = [membership("f1", "task", "t-anything", aged(40)), membership("f1", "note", "n1", aged(40))];
    const healer = new MembershipHealer();
    await healer.run(NOW);
    expect(await healer.run(NOW)).toBe(0);
    expect(native.invocations("folder_item_delete")).toEqual([]);
  });

  it("forgets a suspect that came back between two runs", async () => {
    items = [membership("f1", "task", "t2", NOW - ORPHAN_AGE_MS - 1)];
    const healer = new MembershipHealer();
    await healer.run(NOW);
    tasks = [{ id: "t1" }, { id: "t2" }];
    await healer.run(NOW);
    tasks = [{ id: "t1" }];
    expect(await healer.run(NOW)).toBe(0);
  });
});

describe("the healing runner", () => {
  it("heals at once and after an edit of the projects, not after a plain re-listing", async () => {
    const stop = startMembershipHealing();
    const runs = () => native.invocations("folder_items_list").length;
    await settle(20);
    expect(runs()).toBe(1);
    folders.channel.emitChanged({ source: "elsewhere", items: [] });
    await settle(20);
    expect(runs()).toBe(1);
    folders.channel.emitChanged({ source: "elsewhere", items: [], change: { upserted: [], removedIds: ["f1"] } });
    await settle(20);
    expect(runs()).toBe(2);
    stop();
  });

  it("reads the task ids from the listing of the window's tasks already under way", async () => {
    const listing = listTasks();
    const stop = startMembershipHealing();
    await settle(20);
    await listing;
    expect(native.invocations("tasks_list")).toHaveLength(1);
    stop();
  });
});
