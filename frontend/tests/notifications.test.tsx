import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  ageLabel,
  badgeText,
  desktopNotificationsCell,
  markNotificationRead,
  notificationTarget,
  startPopUpWatcher,
  useNotifications,
} from "../src/notifications/notifications";
import { installFakeNative, settle, type FakeNative } from "./support/fakeNative";
import { useTestRoot } from "./support/render";

const MINUTE = 60_000;

describe("notification texts and targets", () => {
  it("caps the badge", () => {
    expect(badgeText(11)).toBe("9+");
    expect(badgeText(9)).toBe("9");
  });

  it.each([
    [30_000, "now"],
    [5 * MINUTE, "5 min ago"],
    [60 * MINUTE, "1 h ago"],
    [5 * 60 * MINUTE, "5 h ago"],
    [25 * 60 * MINUTE, "yesterday"],
    [3 * 24 * 60 * MINUTE, "3 d ago"],
  ])("an age of %i ms reads %s", (age, label) => {
    expect(ageLabel(1_000_000_000_000 - age, 1_000_000_000_000)).toBe(label);
  });

  it.each([
    [{ kind: "reminder", source: { kind: "task", id: "t1" } }, { page: "tasks", taskId: "t1" }, "Open task"],
    [{ kind: "x", source: { kind: "page", id: "settings" } }, { page: "settings" }, "Open"],
    [{ kind: "x", source: { kind: "page", id: "nowhere" } }, null, null],
    [{ kind: "reminder", source: { kind: "page", id: "nowhere" } }, null, null],
    [{ kind: "finance" }, { page: "finance" }, "Open finance"],
    [{ kind: "x", source: { kind: "companyInvite", id: "i" } }, { page: "checkins" }, "Open invite"],
  ])("%j leads to %j", (record, request, label) => {
    const target = notificationTarget(record);
    expect(target?.request ?? null).toEqual(request);
    expect(target?.actionLabel ?? null).toBe(label);
  });
});

describe("notifications in the window", () => {
  let native: FakeNative;
  let stored: Record<string, unknown>[];

  beforeEach(() => {
    localStorage.clear();
    native = installFakeNative();
    stored = [];
    native.handlers.notifications_list = () => stored;
    native.handlers.notification_save = (args) => {
      const record = args.notification as Record<string, unknown>;
      stored = [...stored.filter((r) => r.id !== record.id), record];
      return null;
    };
    native.handlers.notification_show = () => null;
  });
  afterEach(() => vi.useRealTimers());

  it("saves a read copy one millisecond above a stored time in the future", async () => {
    const future = Date.now() + 60 * MINUTE;
    stored = [{ id: "n", kind: "reminder", title: "T", body: "", read: false, createdAt: 1, updatedAt: future }];
    await markNotificationRead("n");
    expect(stored[0]).toMatchObject({ read: true, updatedAt: future + 1 });
  });

  it("pops up only what arrives later, unread, of a kind without its own producer, while the setting is on", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    localStorage.setItem("zintra.notificationWindowReady", "true");
    stored = [{ id: "old", kind: "automation", title: "Old", read: false, createdAt: 1, updatedAt: 1 }];
    const stop = startPopUpWatcher();
    await settle(20);
    const record = (id: string, kind: string, read = false) => ({ id, kind, title: id, body: "b", read, createdAt: 2, updatedAt: 2 });
    stored = [...stored, record("share", "task_share_invite"), record("read", "automation", true), record("reminder", "reminder")];
    native.event("zintra://workspace-changed", { collection: "notifications" });
    await settle(20);
    await vi.advanceTimersByTimeAsync(200);
    desktopNotificationsCell.write(false);
    stored = [...stored, record("while-off", "automation")];
    native.event("zintra://workspace-changed", { collection: "notifications" });
    await settle(20);
    desktopNotificationsCell.write(true);
    native.event("zintra://workspace-changed", { collection: "notifications" });
    await settle(20);
    await vi.advanceTimersByTimeAsync(200);
    stop();
    const popped = native.posted
      .filter((m) => m.kind === "emit" && m.event === "zintra://quick-notification")
      .map((m) => (m.payload as { id: string }).id);
    expect(popped).toEqual(["share"]);
  });

  describe("in the centre", () => {
    const root = useTestRoot();
    let centre: ReturnType<typeof useNotifications>;
    function Probe() {
      centre = useNotifications();
      return null;
    }
    const unread = (updatedAt: number) => ({ id: "n", kind: "automation", title: "T", body: "", read: false, createdAt: 1, updatedAt });

    it("keeps a read mark when a list shows the same notification unread with the same stamp", async () => {
      stored = [unread(5)];
      await root.render(<Probe />);
      await root.act(() => settle(10));
      await root.act(() => centre.markRead("n"));
      await root.act(() => settle(10));
      const stamp = (stored[0] as { updatedAt: number }).updatedAt;
      expect(stored[0]).toMatchObject({ read: true });
      stored = [unread(stamp)];
      await root.act(() => centre.reload());
      expect(centre.notifications.map((n) => n.read)).toEqual([true]);
      expect(centre.unreadCount).toBe(0);
      stored = [unread(stamp + 1)];
      await root.act(() => centre.reload());
      expect(centre.unreadCount).toBe(1);
    });

    it("shows a notification added in another window as soon as it is told, without a list", async () => {
      stored = [];
      await root.render(<Probe />);
      await root.act(() => settle(10));
      const lists = native.invocations("notifications_list").length;
      native.event("zintra://notifications-changed", {
        sourceId: "other-window",
        source: "other-window",
        change: { upserted: [unread(3)], removedIds: [] },
      });
      await root.act(() => settle(10));
      expect(centre.notifications.map((n) => n.id)).toEqual(["n"]);
      expect(native.invocations("notifications_list").length).toBe(lists);
    });
  });
});
