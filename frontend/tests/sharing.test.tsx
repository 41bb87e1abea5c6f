import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { NotificationBell } from "../src/notifications/NotificationCentre";
import { listShares } from "../src/sharing/shareCommands";
import { ShareDialog } from "../src/sharing/ShareControls";
import {
  avatarTint,
  readShare,
  readSharedWith,
  recentSharePeople,
  shareErrorText,
  shareLabel,
  shareListNotice,
  type ShareTarget,
} from "../src/sharing/shareRecords";
import { installFakeNative, type FakeNative } from "./support/fakeNative";
import { useTestRoot } from "./support/render";

const person = (n: number, extra: object = {}) => ({ shareId: `s${n}`, userId: `u${n}`, email: `p${n}@example.test`, ...extra });
const click = (selector: string) => document.querySelector<HTMLButtonElement>(selector)!.click();
const participant = (n: number, extra: object = {}) => readSharedWith([person(n, extra)])![0];

describe("share members of a record", () => {
  it("reads a share only with an id and an owner that has an id and an e-mail", () => {
    expect(readShare({ id: "s", owner: { id: "o", email: "o@x" } })).toEqual({
      id: "s",
      role: "editor",
      owner: { id: "o", email: "o@x", displayName: null },
    });
    expect(readShare({ id: "s", role: "viewer", owner: { id: "o", email: "o@x", displayName: "Olga" } })?.role).toBe("viewer");
    for (const bad of [null, [], { id: "", owner: { id: "o", email: "e" } }, { id: "s" }, { id: "s", owner: { id: "o" } }]) {
      expect(readShare(bad)).toBeUndefined();
    }
  });

  it("reads participants, skipping those without their ids, and nothing from an empty or foreign value", () => {
    expect(readSharedWith([person(1), { email: "x@y" }, "z", person(2, { role: "viewer", status: "accepted", displayName: 4 })])).toEqual([
      { shareId: "s1", userId: "u1", email: "p1@example.test", displayName: null, role: "editor", status: "pending" },
      { shareId: "s2", userId: "u2", email: "p2@example.test", displayName: null, role: "viewer", status: "accepted" },
    ]);
    expect(readSharedWith([])).toBeUndefined();
    expect(readSharedWith([{ email: "x@y" }])).toBeUndefined();
    expect(readSharedWith({})).toBeUndefined();
  });

  it.each([
    [{ share: { id: "s", role: "editor", owner: { id: "o", email: "olga@x", displayName: "  " } } }, "Shared by olga@x"],
    [{}, null],
    [{ sharedWith: [person(1)] }, "Share pending"],
    [{ sharedWith: [person(1, { status: "accepted", displayName: " Bo " }), person(2, { status: "declined" })] }, "Shared with Bo"],
    [{ sharedWith: [person(1, { status: "accepted" }), person(2, { status: "accepted" }), person(3)] }, "Shared with 2 people"],
  ])("%j is labelled %s", (record, label) => {
    expect(shareLabel(record as never)).toBe(label);
  });
});

describe("recent people", () => {
  const share = (n: number, recipient: object, extra: object = {}) => ({
    id: `s${n}`,
    owner: { id: "me", email: "me@x" },
    recipient,
    status: "accepted",
    createdAt: n,
    ...extra,
  });

  it("never proposes me, someone already in the list, or a declined or revoked recipient; the newer share's time wins", () => {
    const shares = [
      share(1, { id: "a", email: "Ada@x", displayName: null }),
      share(5, { id: "a", email: "ada@x ", displayName: "Ada" }),
      share(3, { id: "a", email: "ADA@x" }),
      share(2, { id: "me", email: "me@x" }),
      share(4, { id: "b", email: "bo@x" }, { status: "declined" }),
      share(6, { id: "c", email: "cy@x" }, { status: "revoked" }),
      share(7, { id: "d", email: "Dee@x" }),
      share(8, { id: "e", email: "eve@x" }, { owner: { id: "someone", email: "s@x" } }),
      share(9, { id: "f" }),
    ];
    expect(recentSharePeople(shares, "me", ["dee@X"])).toEqual([{ userId: "a", email: "ada@x ", displayName: "Ada", lastSharedAt: 5 }]);
    expect(recentSharePeople(shares, null, [])).toEqual([]);
  });

  it("keeps the display name an older share gave, and at most six people, newest first", () => {
    const shares = [share(9, { id: "a", email: "a@x", displayName: "Ann" }), share(1, { id: "a", email: "a@x" })];
    expect(recentSharePeople(shares, "me", [])[0].displayName).toBe("Ann");
    const many = Array.from({ length: 8 }, (_, i) => share(i, { id: `p${i}`, email: `p${i}@x` }));
    expect(recentSharePeople(many, "me", []).map((p) => p.lastSharedAt)).toEqual([7, 6, 5, 4, 3, 2]);
  });
});

describe("notices and errors", () => {
  it.each([
    [{ kind: "list", stepCount: 1 }, "owner", "This task is a list — sharing it shares its 1 step, and any steps added later."],
    [{ kind: "list", stepCount: 4 }, "owner", "This task is a list — sharing it shares all 4 steps, and any steps added later."],
    [{ kind: "list", stepCount: 4 }, "recipient", "This is a shared list — if you leave, you'll lose access to its steps too."],
    [
      { kind: "step", sharedListTitle: "Garden" },
      "owner",
      "This step already travels with the shared list “Garden”. Inviting people here shares only this step.",
    ],
    [{ kind: "step", sharedListTitle: "Garden" }, "recipient", null],
    [{ kind: "step" }, "owner", "Only this step is shared — not the list it belongs to."],
    [{ kind: "step" }, "recipient", "Only this step is shared with you — not the list it belongs to."],
    [undefined, "owner", null],
  ])("%j on the %s side: %s", (list, side, text) => {
    expect(shareListNotice(list as never, side as "owner" | "recipient")).toBe(text);
  });

  it.each([
    ['Backend request failed with status 400 Bad Request: {"error":{"message": "No such user"}}', "note", "No such user"],
    ["Backend request failed with status 404 Not Found", "note", "That note hasn't synced to the backend yet."],
    [new Error("status 404"), undefined, "That item hasn't synced to the backend yet."],
    [undefined, "task", "Sharing failed. Check the connection and try again."],
  ])("%s reads %s", (error, noun, text) => {
    expect(shareErrorText(error, noun)).toBe(text);
  });

  it("tints an avatar the same way every time, with one of four tints", () => {
    expect(avatarTint("ada@example.test")).toBe(avatarTint("ada@example.test"));
    const tints = new Set(Array.from({ length: 40 }, (_, i) => avatarTint(`person${i}@example.test`)));
    expect([...tints].sort()).toEqual(["amber", "rose", "sage", "sky"]);
    // A seed long enough to wrap the 32-bit value still gives a tint.
    expect(["sage", "amber", "sky", "rose"]).toContain(avatarTint("x".repeat(500)));
  });
});

describe("the share dialog", () => {
  let native: FakeNative;
  const root = useTestRoot();

  beforeEach(() => {
    native = installFakeNative();
    native.handlers.backend_me = () => ({ user: { id: "me", email: "me@example.test", displayName: "Me" } });
    native.handlers.shares_list = () => [];
  });

  const target = (extra: Partial<ShareTarget> = {}): ShareTarget => ({
    collection: "tasks",
    objectId: "t1",
    title: "Water the plants",
    noun: "task",
    ...extra,
  });

  const open = (shareTarget: ShareTarget) => root.render(<ShareDialog target={shareTarget} open onClose={() => {}} />);
  const text = (selector: string) => document.querySelector(selector)?.textContent ?? null;
  const emails = () => [...document.querySelectorAll('[data-testid="share-participant"] .share-person__email')].map((e) => e.textContent);

  async function invite(email: string) {
    const input = document.querySelector<HTMLInputElement>('[data-testid="share-email"]')!;
    await root.act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setter.call(input, email);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await root.act(() => click('[data-testid="share-invite"]'));
  }

  it("counts the people who have access, and an answer with a known share id replaces that person at the end", async () => {
    await open(target());
    expect(text('[data-testid="share-access-line"]')).toBe("Only you have access");
    await open(target({ sharedWith: [participant(1), participant(2, { status: "accepted" })] }));
    expect(text('[data-testid="share-access-line"]')).toBe("3 people have access");
    native.handlers.share_create = (args) => ({
      id: "s1",
      role: "viewer",
      status: "accepted",
      recipient: { id: "u1", email: args.recipientEmail, displayName: "Pat" },
    });
    await invite(" P1@example.test ");
    expect(native.invocations("share_create")).toEqual([{ collection: "tasks", objectId: "t1", recipientEmail: "P1@example.test" }]);
    expect(emails()).toEqual(["p2@example.test", "P1@example.test"]);
    expect(document.querySelector<HTMLInputElement>('[data-testid="share-email"]')!.value).toBe("");
  });

  it("shows the backend's words or the not-synced text when an invite fails, and keeps the list", async () => {
    await open(target({ sharedWith: [participant(1)] }));
    native.handlers.share_create = () => {
      throw "Backend request failed with status 404 Not Found";
    };
    await invite("new@example.test");
    expect(text('[data-testid="share-error"]')).toBe("That task hasn't synced to the backend yet.");
    expect(emails()).toEqual(["p1@example.test"]);
  });

  it("puts the old role back when a role change fails", async () => {
    await open(target({ sharedWith: [participant(1, { status: "accepted" })] }));
    native.handlers.share_role_set = () => {
      throw "Backend request failed with status 500 Internal Server Error";
    };
    await root.act(() => click('[data-testid="share-role"]'));
    const viewItem = [...document.querySelectorAll<HTMLButtonElement>('[data-testid="share-role-menu"] button')].find((b) =>
      b.textContent?.includes("Can view"),
    )!;
    await root.act(() => viewItem.click());
    expect(native.invocations("share_role_set")).toEqual([{ shareId: "s1", role: "viewer" }]);
    expect(text('[data-testid="share-role"]')).toContain("Can edit");
    expect(text('[data-testid="share-error"]')).toBe("Sharing failed. Check the connection and try again.");
  });

  it("lets a recipient leave, except a step that travels with its shared list", async () => {
    const share = { id: "s9", role: "viewer", owner: { id: "o", email: "olga@example.test", displayName: "Olga" } };
    await open(target({ share }));
    expect(text(".share-dialog__line")).toBe("You have view-only access to this task.");
    native.handlers.share_remove = () => null;
    await root.act(() => click('[data-testid="share-leave"]'));
    expect(native.invocations("share_remove")).toEqual([{ shareId: "s9" }]);
    expect(text(".share-dialog__footer")).toContain("You left this task — it will disappear shortly.");
    root.remount();
    await open(target({ share, list: { kind: "step", sharedListTitle: "Garden" } }));
    expect(document.querySelector('[data-testid="share-leave"]')).toBeNull();
    expect(text(".share-dialog__footer")).toContain("Shared as part of “Garden” — access to this step follows the list.");
  });

  it("lists shares as an empty list when the answer is not a list", async () => {
    native.handlers.shares_list = () => ({ shares: [] });
    expect(await listShares()).toEqual([]);
  });
});

describe("share invitations in the notification centre", () => {
  let native: FakeNative;
  const root = useTestRoot();
  let stored: Record<string, unknown>[];

  beforeEach(() => {
    native = installFakeNative();
    const invite = (id: string, share: string) => ({
      id,
      kind: "task_share_invite",
      title: "Ada shared a task",
      source: { kind: "share", id: share },
      read: false,
      createdAt: 1,
      updatedAt: 1,
    });
    stored = [
      invite("n1", "s1"),
      invite("n2", "s2"),
      { id: "n3", kind: "reminder", title: "Water", read: false, createdAt: 1, updatedAt: 1 },
    ];
    native.handlers.notifications_list = () => stored;
    native.handlers.notification_save = (args) => {
      const saved = args.notification as Record<string, unknown>;
      stored = stored.map((record) => (record.id === saved.id ? saved : record));
      return null;
    };
    native.handlers.shares_list = () => [
      { id: "s1", status: "pending" },
      { id: "s2", status: "accepted" },
    ];
    native.handlers.share_respond = () => ({ id: "s1", status: "accepted" });
  });

  it("offers Accept and Decline only while the share waits, answers it, and marks the notification read", async () => {
    await root.render(<NotificationBell />);
    await root.act(() => click('[data-testid="notification-bell"]'));
    const answers = () =>
      [...document.querySelectorAll('[data-testid="notification-row"]')].map(
        (row) => row.querySelectorAll("[data-testid^='notification-accept'], [data-testid^='notification-decline']").length,
      );
    expect(answers()).toEqual([2, 0, 0]);
    await root.act(() => click('[data-testid="notification-accept"]'));
    expect(native.invocations("share_respond")).toEqual([{ shareId: "s1", action: "accept" }]);
    expect(answers()).toEqual([0, 0, 0]);
    expect(stored.find((record) => record.id === "n1")?.read).toBe(true);
    // Answering does not open the notification's page.
    expect(document.querySelector('[data-testid="notification-centre"]')).not.toBeNull();
  });
});
