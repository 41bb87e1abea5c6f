import { beforeEach, describe, expect, it } from "vitest";
import { announceAuthChanged } from "../src/account/account";
import { invoke } from "../src/bridge/commands";
import { syncStatus } from "../src/bridge/syncStatus";
import { knownAccountCell } from "../src/account/knownAccount";
import { watchAccountFooter, withSyncStatus, type AccountFooter } from "../src/shell/accountFooter";
import { SyncState } from "../src/shell/SyncState";
import { installFakeNative, settle, type FakeNative } from "./support/fakeNative";
import { useTestRoot } from "./support/render";

let native: FakeNative;
let shown: AccountFooter[];
let stop: () => void;

const ADA = { id: "u1", email: "ada@example.test", displayName: "Ada", avatarUrl: null };

beforeEach(() => {
  stop?.();
  native = installFakeNative();
  localStorage.clear();
  shown = [];
  native.handlers.backend_status = () => ({ baseUrl: "https://api.test", signedIn: true, userId: "u1" });
  native.handlers.backend_me = () => ({ user: ADA, device: {} });
});

const start = () => {
  stop = watchAccountFooter((footer) => shown.push(footer));
};

describe("sidebar footer", () => {
  it("reads the account once, and not again for a sign-in change that changed nothing", async () => {
    start();
    await settle(20);
    announceAuthChanged();
    announceAuthChanged();
    await settle(40);
    expect(native.invocations("backend_me")).toHaveLength(1);
    expect(native.invocations("backend_status").length).toBeLessThanOrEqual(3);
    expect(shown.at(-1)).toEqual({ status: "signed-in", user: ADA });
  });

  it("does not loop when reading the account reports a lost session", async () => {
    native.handlers.backend_me = () => {
      throw "status 401: sign in to cloud sync first";
    };
    start();
    await settle(200);
    expect(native.invocations("backend_me")).toHaveLength(1);
    expect(native.invocations("backend_status").length).toBeLessThanOrEqual(3);
  });

  it("reads the account again when another user signs in", async () => {
    start();
    await settle(20);
    native.handlers.backend_status = () => ({ baseUrl: "https://api.test", signedIn: true, userId: "u2" });
    native.handlers.backend_me = () => ({ user: { ...ADA, id: "u2", displayName: "Grace" }, device: {} });
    announceAuthChanged();
    await settle(40);
    expect(native.invocations("backend_me")).toHaveLength(2);
    expect(shown.at(-1)?.user?.displayName).toBe("Grace");
  });

  it("offline, keeps the last known name and says so; online again, reads the account", async () => {
    start();
    await settle(20);
    stop();
    shown = [];
    native.handlers.backend_me = () => {
      throw "error sending request for url (http://127.0.0.1:40123/v1/me)";
    };
    start();
    await settle(40);
    expect(shown.at(-1)).toEqual({ status: "offline", user: ADA });
    // No lost-session announcement came from the port number in the address.
    expect(native.invocations("backend_status")).toHaveLength(2);

    native.handlers.backend_me = () => ({ user: ADA, device: {} });
    window.dispatchEvent(new Event("online"));
    await settle(40);
    expect(shown.at(-1)).toEqual({ status: "signed-in", user: ADA });
  });

  it("never shows another user's name from the last known account", async () => {
    knownAccountCell.write({ userId: "someone-else", user: { ...ADA, displayName: "Eve" } });
    native.handlers.backend_me = () => {
      throw "error sending request for url (http://127.0.0.1:9/v1/me)";
    };
    start();
    await settle(40);
    expect(shown.at(-1)).toEqual({ status: "offline", user: null });
  });

  it("shows signed out without reading the account", async () => {
    native.handlers.backend_status = () => ({ baseUrl: "https://api.test", signedIn: false, userId: null });
    start();
    await settle(20);
    expect(shown.at(-1)).toEqual({ status: "signed-out", user: null });
    expect(native.invocations("backend_me")).toHaveLength(0);
  });
});

describe("sidebar footer after the start", () => {
  const note = (id: string) => ({ note: { id, title: "A note" } });

  it("turns offline when a later call cannot reach the server, says what waits, and recovers with the next push", async () => {
    native.handlers.note_save = () => ({ status: "savedLocally" });
    await invoke("note_save", note("n1") as never);
    native.handlers.note_save = () => {
      throw new Error("error sending request for url (http://127.0.0.1:9/v1/sync/push)");
    };
    await invoke("note_save", note("n2") as never).catch(() => {});
    const signedIn: AccountFooter = { status: "signed-in", user: ADA };
    expect(withSyncStatus(signedIn, syncStatus.get())).toEqual({ status: "offline", user: ADA, waiting: true });

    native.handlers.note_save = () => ({ status: "synced" });
    await invoke("note_save", note("n1") as never);
    expect(withSyncStatus({ status: "offline", user: ADA }, syncStatus.get())).toEqual({ status: "signed-in", user: ADA, waiting: false });
    // A signed-out window has nothing to sync, whatever the last call said.
    expect(withSyncStatus({ status: "signed-out", user: null }, syncStatus.get())).toEqual({ status: "signed-out", user: null });
  });
});

describe("changes waiting to sync, from every synced save", () => {
  const root = useTestRoot();
  const shownState = () => document.querySelector('[data-testid="sync-state"]')?.textContent ?? null;
  const reply = (status: string, waiting: number) => () => ({ status, waiting });
  const task = { task: { id: "t1", title: "Call Ben" } };

  it("counts each collection's waiting changes as its saves report them, and shows them on every page", async () => {
    await root.render(<SyncState />);
    expect(shownState()).toBeNull();

    native.handlers.task_save = reply("savedLocally", 2);
    native.handlers.habit_save = reply("savedLocally", 1);
    await root.act(() => void invoke("task_save", task as never));
    await root.act(() => void invoke("habit_save", { habit: { id: "h1" } } as never));
    expect(withSyncStatus({ status: "signed-in", user: ADA }, syncStatus.get()).waiting).toBe(true);
    expect(shownState()).toBe("changes waiting to sync");

    // The next task save took every waiting task with it; the habit still waits.
    native.handlers.task_save = reply("synced", 0);
    await root.act(() => void invoke("task_save", task as never));
    expect(shownState()).toBe("changes waiting to sync");
    native.handlers.habit_save = reply("synced", 0);
    await root.act(() => void invoke("habit_save", { habit: { id: "h1" } } as never));
    expect(shownState()).toBeNull();
  });

  it("takes a save that failed for want of the server as waiting, and every finance edit as the one finance document", async () => {
    await root.render(<SyncState />);
    native.handlers.task_save = () => {
      throw new Error("error sending request for url (http://127.0.0.1:9/v1/workspace/tasks/t1)");
    };
    await root.act(() => void invoke("task_save", task as never).catch(() => {}));
    expect(shownState()).toBe("Offline · changes waiting to sync");
    native.handlers.task_save = reply("synced", 0);
    await root.act(() => void invoke("task_save", task as never));
    expect(shownState()).toBe("Offline");

    native.handlers.finance_transaction_save = reply("savedLocally", 1);
    native.handlers.finance_replace = reply("synced", 0);
    await root.act(() => void invoke("finance_transaction_save", { transaction: { id: "x" } } as never));
    expect(shownState()).toBe("Offline · changes waiting to sync");
    await root.act(() => void invoke("finance_replace", { data: {} } as never));
    expect(shownState()).toBe("Offline");
    // A note's save that reached the server says the server is back.
    native.handlers.note_save = () => ({ status: "synced" });
    await root.act(() => void invoke("note_save", { note: { id: "n9" } } as never));
    expect(shownState()).toBeNull();
  });
});
