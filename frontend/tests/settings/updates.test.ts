import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { checkForUpdate, downloadPercent, installUpdate, resetUpdates, updateState } from "../../src/updates/updateStore";
import {
  findVersion,
  loadChangelog,
  parseChangelog,
  readCachedChangelog,
  releaseDate,
  shownVersions,
  visibleSections,
} from "../../src/updates/changelog";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";

const OFFER = { version: "1.2.0", currentVersion: "1.1.0", notes: "- [x] Faster start", date: null };

let native: FakeNative;
beforeEach(() => {
  localStorage.clear();
  native = installFakeNative();
  resetUpdates();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("update checks", () => {
  it("offer what the updater answers and go back to idle when it answers none", async () => {
    native.handlers["plugin:updater|check"] = () => OFFER;
    expect(await checkForUpdate({ silent: false })).toEqual({ phase: "available", version: "1.2.0", notes: "- [x] Faster start" });
    native.handlers["plugin:updater|check"] = () => null;
    expect(await checkForUpdate({ silent: false })).toEqual({ phase: "idle" });
  });

  it("log a silent failure and show a visible one", async () => {
    native.handlers["plugin:updater|check"] = () => {
      throw "updates are not configured for this build";
    };
    expect(await checkForUpdate({ silent: true })).toEqual({ phase: "idle" });
    expect(console.warn).toHaveBeenCalledWith(expect.stringContaining("[app-updates] check failed:"));
    const shown = await checkForUpdate({ silent: false });
    expect(shown.phase).toBe("error");
  });

  it("leave a running download alone", async () => {
    native.handlers["plugin:updater|check"] = () => OFFER;
    await checkForUpdate({ silent: false });
    let finish!: () => void;
    native.handlers["plugin:updater|download_and_install"] = () => new Promise<void>((resolve) => (finish = resolve));
    native.handlers["plugin:process|restart"] = () => null;
    const install = installUpdate();
    await settle();
    expect(updateState.get()).toEqual({ phase: "downloading", version: "1.2.0", downloaded: 0, total: null });
    expect((await checkForUpdate({ silent: false })).phase).toBe("downloading");
    expect(native.invocations("plugin:updater|check")).toHaveLength(1);
    finish();
    await install;
    expect(updateState.get()).toEqual({ phase: "installing", version: "1.2.0" });
    expect(native.invocations("plugin:process|restart")).toHaveLength(1);
  });

  it("fill the bar from the download's own events and ignore another download's", async () => {
    native.handlers["plugin:updater|check"] = () => OFFER;
    await checkForUpdate({ silent: false });
    let finish!: () => void;
    native.handlers["plugin:updater|download_and_install"] = () => new Promise<void>((resolve) => (finish = resolve));
    native.handlers["plugin:process|restart"] = () => null;
    const install = installUpdate();
    await settle();
    const id = native.invocations("plugin:updater|download_and_install")[0].onEvent as string;
    expect(id).toEqual(expect.any(String));
    const tell = (event: Record<string, unknown>) => native.event("zintra://update-download", { id, ...event });
    tell({ stage: "started", contentLength: 400 });
    tell({ stage: "progress", chunkLength: 100 });
    native.event("zintra://update-download", { id: "someone-else", stage: "progress", chunkLength: 300 });
    tell({ stage: "progress", chunkLength: 50 });
    await settle();
    expect(updateState.get()).toEqual({ phase: "downloading", version: "1.2.0", downloaded: 150, total: 400 });
    tell({ stage: "finished" });
    await settle();
    expect(updateState.get()).toEqual({ phase: "installing", version: "1.2.0" });
    finish();
    await install;
    expect(native.invocations("plugin:process|restart")).toHaveLength(1);
  });

  it("report the platform's refusal to install as a failure of that version, without restarting", async () => {
    native.handlers["plugin:updater|check"] = () => OFFER;
    native.handlers["plugin:updater|download_and_install"] = () => {
      throw "installing updates is not supported on this platform: install the new version with your system's package manager";
    };
    await checkForUpdate({ silent: false });
    await installUpdate();
    expect(updateState.get()).toMatchObject({ phase: "error", version: "1.2.0", message: expect.stringContaining("package manager") });
    expect(native.invocations("plugin:process|restart")).toHaveLength(0);
  });

  it("install nothing before an offer", async () => {
    await installUpdate();
    expect(native.invocations("plugin:updater|download_and_install")).toHaveLength(0);
  });

  it.each([
    [50, 200, 25],
    [300, 200, 100],
    [10, null, 100],
  ])("fill the bar for %i of %s bytes to %i%%", (downloaded, total, percent) => {
    expect(downloadPercent(downloaded, total)).toBe(percent);
  });
});

const changelog = (schema: number, versions: unknown[]) => JSON.stringify({ schema, latest: "1.2.0", versions });
const V120 = {
  version: "v1.2.0",
  date: "2026-03-04",
  sections: [
    { kind: "fixed", entries: [{ text: "Sync keeps order", label: "Sync" }] },
    {
      kind: "added",
      entries: [
        { text: "Hub", label: "" },
        { text: "hidden", internal: true },
      ],
    },
    { kind: "odd", entries: [{ text: "unknown kind" }] },
  ],
};
const INTERNAL_ONLY = {
  version: "1.1.5",
  date: "2026-02-01",
  sections: [{ kind: "fixed", entries: [{ text: "tooling", internal: true }] }],
};

describe("the changelog", () => {
  it("shows sections in order without internal entries and leaves out versions with nothing to show", () => {
    const parsed = parseChangelog(changelog(1, [V120, INTERNAL_ONLY]))!;
    const [version] = shownVersions(parsed);
    expect(shownVersions(parsed)).toHaveLength(1);
    expect(visibleSections(version).map((s) => [s.kind, s.entries.map((e) => e.text)])).toEqual([
      ["added", ["Hub"]],
      ["fixed", ["Sync keeps order"]],
    ]);
    expect(findVersion(parsed, "v1.2.0")?.version).toBe("1.2.0");
    expect(findVersion(parsed, "1.1.5")).toBeNull();
  });

  it("caches what it fetched and keeps the cache when the fetched schema is newer", async () => {
    native.handlers.fetch_changelog = () => changelog(1, [V120]);
    expect((await loadChangelog()).changelog?.latest).toBe("1.2.0");
    native.handlers.fetch_changelog = () => changelog(2, [INTERNAL_ONLY]);
    const kept = await loadChangelog();
    expect(kept.offline).toBe(false);
    expect(kept.changelog?.versions[0].version).toBe("1.2.0");
    expect(console.warn).toHaveBeenCalledWith("[changelog] schema 2 is newer than 1; keeping the cache");
  });

  it("falls back to the cache, marked offline, on a failure or a wrong shape", async () => {
    native.handlers.fetch_changelog = () => {
      throw "changelog fetch: could not connect";
    };
    expect(await loadChangelog()).toEqual({ changelog: null, offline: true });
    native.handlers.fetch_changelog = () => JSON.stringify({ latest: "1", versions: [] });
    expect(await loadChangelog()).toEqual({ changelog: null, offline: true });
    expect(console.warn).toHaveBeenCalledWith("[changelog] changelog: unrecognised shape");
    localStorage.setItem("zintra:changelog", "not json");
    expect(readCachedChangelog()).toBeNull();
  });

  it.each([
    ["2026-03-04", "Mar 4, 2026"],
    ["2026-02-30", "2026-02-30"],
    ["soon", "soon"],
  ])("shows the date %s as %s", (date, shown) => {
    expect(releaseDate(date)).toBe(shown);
  });
});
