import { beforeEach, describe, expect, it, vi } from "vitest";
import { CHANNELS, createChangeChannel } from "../src/bridge/changeChannel";
import { errorText, isLostSession, isOffline, logFailure, once, orFallback, saveFileAs, saveTextFileAs } from "../src/bridge/commands";
import { friendlyErrorText, userErrorText } from "../src/appearance/errorTexts";
import {
  contextOfRequest,
  createRequestDeduper,
  onPageRequest,
  onPageRequestShell,
  readCurrentPage,
  requestPage,
  writeCurrentPage,
} from "../src/frame/navigation";
import { onWorkspaceChanged } from "../src/bridge/workspaceChanged";
import { installFakeNative, settle, type FakeNative } from "./support/fakeNative";

let native: FakeNative;
beforeEach(() => {
  native = installFakeNative();
  localStorage.clear();
});

const OFFLINE = "Zintra can't reach its server. Check your connection and try again.";

describe("error texts", () => {
  it.each([
    ["error sending request for url (http://127.0.0.1:9/v1/me)", true],
    ["Could not connect to server", true],
    ["Operation timed out after 10000 milliseconds", true],
    ["status 401: unauthorized", false],
    ["status 503: service unavailable", false],
  ])("isOffline(%j) is %s", (input, expected) => {
    expect(isOffline(input)).toBe(expected);
  });

  it("shows a transport failure as being offline and anything else as returned", () => {
    expect(userErrorText("error sending request for url (http://127.0.0.1:9/v1/me)")).toBe(OFFLINE);
    expect(userErrorText("status 409: conflict")).toBe("status 409: conflict");
  });

  it.each([
    [new Error("disk full"), "disk full"],
    ["plain text", "plain text"],
    [42, "42"],
    [null, ""],
    [{ message: "from an object" }, "from an object"],
  ])("errorText(%j) is %j", (input, expected) => {
    expect(errorText(input)).toBe(expected);
  });

  it.each([
    ["conflict: note changed elsewhere", "Note changed elsewhere"],
    ["Bad Request:   title is required", "Title is required"],
    ["  CONFLICT:x", "X"],
    ["", "Something went wrong."],
    ["   ", "Something went wrong."],
    ["conflict:", "Something went wrong."],
    ["status 500: boom", "Status 500: boom"],
    ["error sending request for url (http://127.0.0.1:9/v1/me)", OFFLINE],
    ["Session refresh failed: error sending request for url (http://[::1]:4010/v1/auth/refresh)", OFFLINE],
  ])("friendlyErrorText(%j) is %j", (input, expected) => {
    expect(friendlyErrorText(input)).toBe(expected);
  });

  it.each([
    ["status 401: unauthorized", true],
    ["Session refresh failed: gone", true],
    ["Sign in to cloud sync first", true],
    ["no refresh token stored", true],
    ["status 403: forbidden", false],
    // The port of an unreachable server is no answer from it.
    ["error sending request for url (http://127.0.0.1:40123/v1/me)", false],
  ])("isLostSession(%j) is %s", (input, expected) => {
    expect(isLostSession(input)).toBe(expected);
  });
});

describe("background calls", () => {
  it("logs a failed promise in one line and keeps going", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    logFailure(Promise.reject("nope"), "load things");
    await settle();
    expect(warn).toHaveBeenCalledWith("[zintra] load things failed:", "nope");
    warn.mockRestore();
  });

  it("falls back to the given value when the call fails", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await expect(orFallback(Promise.reject("x"), "list", [] as string[])).resolves.toEqual([]);
    await expect(orFallback(Promise.resolve([1]), "list", [] as number[])).resolves.toEqual([1]);
  });

  it("sends files as plain byte lists, text as UTF-8", async () => {
    native.handlers.save_file_as = () => null;
    await saveFileAs("a.bin", new Uint8Array([0, 255, 7]));
    await saveTextFileAs("b.txt", "é");
    expect(native.invocations("save_file_as")).toEqual([
      { name: "a.bin", bytes: [0, 255, 7] },
      { name: "b.txt", bytes: [195, 169] },
    ]);
  });

  it("once delivers only the first event", async () => {
    const seen: unknown[] = [];
    await once("zintra://quick-shown", (p) => seen.push(p));
    native.event("zintra://quick-shown", { mode: "voice" });
    native.event("zintra://quick-shown", {});
    expect(seen).toEqual([{ mode: "voice" }]);
  });
});

describe("change channels", () => {
  it("a window receives its own change once, other windows' changes from across", async () => {
    const channel = createChangeChannel<{ items: number[] }>(CHANNELS.tasks);
    const seen: unknown[] = [];
    const stop = channel.subscribe((p) => seen.push(p));
    await settle();
    channel.emit({ items: [1] });
    await settle();
    native.event("zintra://tasks-changed", { items: [2], sourceId: "tasks-other" });
    native.event("zintra://tasks-changed", null);
    expect(seen).toEqual([
      { items: [1], sourceId: channel.sourceId },
      { items: [2], sourceId: "tasks-other" },
    ]);
    expect(channel.sourceId).toMatch(/^tasks-\d+-[a-z0-9]+$/);
    stop();
  });

  it("a channel without a cross-window name stays inside the window", async () => {
    const channel = createChangeChannel<{ n: number }>(CHANNELS.finance);
    const seen: unknown[] = [];
    channel.subscribe((p) => seen.push(p));
    channel.emit({ n: 1 });
    await settle();
    expect(seen).toHaveLength(1);
    expect(native.posted.filter((m) => m.kind === "emit")).toEqual([]);
  });

  it("unsubscribing in the same tick leaves no listener behind", async () => {
    const channel = createChangeChannel<{ n: number }>(CHANNELS.habits);
    const seen: unknown[] = [];
    channel.subscribe((p) => seen.push(p))();
    await settle();
    native.event("zintra://habits-changed", { n: 1, sourceId: "elsewhere" });
    window.dispatchEvent(new CustomEvent("zintra:habits-changed", { detail: { n: 2 } }));
    expect(seen).toEqual([]);
  });
});

describe("workspace notices", () => {
  it("reach subscribers of the named collection and of every collection on '*'", async () => {
    const tasks: unknown[] = [];
    const notes: unknown[] = [];
    onWorkspaceChanged("tasks", (e) => tasks.push(e.collection));
    onWorkspaceChanged(["notes", "note_folders"], (e) => notes.push(e.collection));
    await settle();
    for (const collection of ["tasks", "noteFiles", "note_folders", "*"]) {
      native.event("zintra://workspace-changed", { collection, objectId: "x", op: "upsert" });
    }
    expect(tasks).toEqual(["tasks", "*"]);
    expect(notes).toEqual(["note_folders", "*"]);
  });
});

describe("navigation bus", () => {
  it("delivers a request in-page and across windows", async () => {
    const local: unknown[] = [];
    const cross: unknown[] = [];
    onPageRequest((r) => local.push(r.page));
    onPageRequestShell((r) => cross.push(r.page));
    await settle();
    requestPage({ page: "tasks", taskId: "t1" });
    await settle();
    expect(local).toEqual(["tasks"]);
    expect(cross).toEqual(["tasks"]);
  });

  it("the main window handles its own request once though it arrives twice", async () => {
    const firstDelivery = createRequestDeduper();
    const handled: string[] = [];
    const handle = (r: { page: string; requestId?: string }) => firstDelivery(r) && handled.push(r.page);
    onPageRequest(handle);
    onPageRequestShell(handle);
    await settle();
    requestPage({ page: "notes", seed: "draft" });
    await settle();
    native.event("zintra://navigate", { page: "habits" });
    native.event("zintra://navigate", { page: "habits" });
    expect(handled).toEqual(["notes", "habits", "habits"]);
  });

  it("turns a request into a tab context without empty keys", () => {
    expect(contextOfRequest({ page: "flashcards", deckId: "d1", deckReview: true })).toEqual({ deckId: "d1", deckReview: "1" });
    expect(contextOfRequest({ page: "today", deckReview: false })).toEqual({});
  });

  it("stores the current page and reads unknown values as today", () => {
    writeCurrentPage("notes");
    expect(readCurrentPage()).toBe("notes");
    localStorage.setItem("zintra.currentPage", "blank");
    expect(readCurrentPage()).toBe("today");
  });
});
