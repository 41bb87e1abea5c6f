// The harness's way out of a session start the driver never answers: the driver is
// started again and the session opened on it. The first program the driver launches here
// never reaches it, which leaves the driver waiting as it was seen to in CI.
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

const program = process.env.ZINTRA_EXE;
const launcherFolder = mkdtempSync(join(tmpdir(), "zintra-e2e-launcher-"));
const firstLaunch = join(launcherFolder, "first-launch");
const launcher = join(launcherFolder, "zintra");
writeFileSync(
  launcher,
  `#!/bin/sh
if [ ! -e '${firstLaunch}' ]; then : > '${firstLaunch}'; exec sleep 3600; fi
exec '${program}' "$@"
`,
);
chmodSync(launcher, 0o755);
// The harness reads both when it is loaded.
process.env.ZINTRA_EXE = launcher;
process.env.ZINTRA_E2E_SESSION_START_LIMIT_MS = "20000";
const { frontEndMounted, openSession, startDriver, startXServer, stopAll, temporaryEnvironment, waitFor } = await import("./harness.mjs");

describe("a session start the driver never answers", () => {
  let x;
  let home;
  let driver;
  let session;

  before(async () => {
    x = await startXServer();
    home = temporaryEnvironment(x.display);
    driver = await startDriver(home.env);
  });

  after(() =>
    stopAll([
      () => session?.close(),
      () => driver?.stop(),
      () => x?.stop(),
      () => home?.remove(),
      () => rmSync(launcherFolder, { recursive: true, force: true }),
    ]),
  );

  it("is opened on a new driver, and the program it starts answers", async () => {
    const firstBase = driver.base;
    session = await openSession(driver);
    assert.ok(existsSync(firstLaunch), "the first launch never reached the driver");
    assert.notEqual(driver.base, firstBase);
    await waitFor("the front end to mount", () => frontEndMounted(session));
    assert.deepEqual(await session.invoke("backend_status").then((reply) => reply.ok), true);
  });
});
