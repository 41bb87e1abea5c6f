// The harness's way out of a session start the driver never answers: the driver is
// started again and the session opened on it. The first program the driver launches in
// each case never reaches it, which leaves the driver waiting as it was seen to in CI:
// once silently, once after saying that the inspector port the driver gave it was taken.
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, beforeEach, describe, it } from "node:test";

const program = process.env.ZINTRA_EXE;
const launcherFolder = mkdtempSync(join(tmpdir(), "zintra-e2e-launcher-"));
// What the next launch does instead of starting the program: "silent" or "port-taken".
const nextLaunch = join(launcherFolder, "next-launch");
const launcher = join(launcherFolder, "zintra");
writeFileSync(
  launcher,
  `#!/bin/sh
next="$(cat '${nextLaunch}' 2>/dev/null)"
rm -f '${nextLaunch}'
case "$next" in
  silent) exec sleep 3600 ;;
  port-taken)
    echo "** (zintra:$$): WARNING **: Failed to start remote inspector server on 127.0.0.1:1: Address already in use" >&2
    exec sleep 3600 ;;
esac
exec '${program}' "$@"
`,
);
chmodSync(launcher, 0o755);
// The harness names the program when it is loaded.
process.env.ZINTRA_EXE = launcher;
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

  beforeEach(async () => {
    await session?.close();
    session = null;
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

  async function opensOnANewDriver(firstLaunch) {
    writeFileSync(nextLaunch, firstLaunch);
    const firstBase = driver.base;
    session = await openSession(driver);
    assert.equal(existsSync(nextLaunch), false, "the first launch never happened");
    assert.notEqual(driver.base, firstBase);
    await waitFor("the front end to mount", () => frontEndMounted(session));
    assert.equal((await session.invoke("backend_status")).ok, true);
  }

  it("is opened on a new driver once the bound has passed, and the program it starts answers", async () => {
    process.env.ZINTRA_E2E_SESSION_START_LIMIT_MS = "20000";
    await opensOnANewDriver("silent");
  });

  // The bound is far beyond the case's own time limit: only the program's words end the wait.
  it("is opened on a new driver as soon as the program says its inspector port was taken", { timeout: 120_000 }, async () => {
    process.env.ZINTRA_E2E_SESSION_START_LIMIT_MS = "600000";
    await opensOnANewDriver("port-taken");
  });
});
