// Start-up without a display and in the background.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import {
  executable,
  frontEndMounted,
  openSession,
  runCommand,
  startDriver,
  startXServer,
  stopAll,
  temporaryEnvironment,
  visibleMainWindows,
  waitFor,
} from "./harness.mjs";

describe("start-up", () => {
  it("says in one line that no display is reachable and ends with a failure status", async () => {
    const home = temporaryEnvironment(null);
    try {
      const result = await runCommand(executable, [], home.env);
      assert.equal(result.signal, null, "the program must not crash");
      assert.notEqual(result.code, 0);
      const lines = result.stderr.split("\n").filter((line) => line.trim() !== "");
      assert.equal(lines.length, 1, result.stderr);
      assert.match(lines[0], /no display could be opened/);
    } finally {
      home.remove();
    }
  });

  describe("with --background", () => {
    let x;
    let home;
    let driver;
    let session;

    before(async () => {
      x = await startXServer();
      home = temporaryEnvironment(x.display);
      driver = await startDriver(home.env);
      session = await openSession(driver, ["--background"]);
    });

    after(() => stopAll([() => session?.close(), () => driver?.stop(), () => x?.stop(), () => home?.remove()]));

    it("loads the main window's page but shows no window", async () => {
      await waitFor("the front end to mount in the hidden main window", () => frontEndMounted(session));
      assert.deepEqual(await visibleMainWindows(x.display), []);
      assert.equal(await session.execute("return document.visibilityState;"), "hidden");
    });

    it("shows the main window when asked to", async () => {
      assert.deepEqual(await session.invoke("focus_main"), { ok: true, value: null });
      await waitFor("the main window to show", async () => (await visibleMainWindows(x.display)).length === 1);
    });
  });
});

describe("web storage", () => {
  let x;
  let home;
  let driver;

  before(async () => {
    x = await startXServer();
    home = temporaryEnvironment(x.display);
    driver = await startDriver(home.env);
  });

  after(async () => {
    await driver?.stop();
    await x?.stop();
    home?.remove();
  });

  it("keeps the pages' local storage across restarts", async () => {
    const first = await openSession(driver);
    await waitFor("the front end to mount", () => frontEndMounted(first));
    await first.execute("localStorage.setItem('zintra.e2e', 'kept'); return true;");
    await first.close();

    const second = await openSession(driver);
    try {
      await waitFor("the front end to mount again", () => frontEndMounted(second));
      assert.equal(await second.execute("return localStorage.getItem('zintra.e2e');"), "kept");
    } finally {
      await second.close();
    }
  });
});
