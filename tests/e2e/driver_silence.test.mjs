// The harness's ways out of a driver that will not answer, as seen in CI. A session start
// it never answers: the driver is started again and the session opened on it (the first
// program launched never reaches the driver, once silently, once after saying that the
// inspector port the driver gave it was taken). A session another driver took over: its
// requests end at once, and the session counts as lost, also when it was taken during its start.
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, beforeEach, describe, it } from "node:test";

const program = process.env.ZINTRA_EXE;
const launcherFolder = mkdtempSync(join(tmpdir(), "zintra-e2e-launcher-"));
// What the next launch does: "silent" or "port-taken" in place of starting the program,
// "taken-over" to start it and say, once `sayTakenOver` exists, that another session took it,
// "taken-over-at-start" to say so before the driver has answered the session's start.
const nextLaunch = join(launcherFolder, "next-launch");
const sayTakenOver = join(launcherFolder, "say-taken-over");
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
  taken-over-at-start)
    echo "Note: another automation session started, in place of the one before" >&2 ;;
  taken-over)
    ( while [ ! -e '${sayTakenOver}' ]; do sleep 0.1; done
      echo "Note: another automation session started, in place of the one before" >&2 ) &
    ;;
esac
exec '${program}' "$@"
`,
);
chmodSync(launcher, 0o755);
// The harness names the program when it is loaded.
process.env.ZINTRA_EXE = launcher;
const { frontEndMounted, openSession, startDriver, startXServer, stopAll, temporaryEnvironment, waitFor } = await import("./harness.mjs");

describe("a driver that will not answer", () => {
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

  it("ends the requests of a session another driver took over, counts it lost, and opens the next", { timeout: 120_000 }, async () => {
    writeFileSync(nextLaunch, "taken-over");
    session = await openSession(driver);
    await waitFor("the front end to mount", () => frontEndMounted(session));
    assert.equal(session.lost, false);
    // A script that never calls back, with no time limit of the driver's: only the
    // program's words can end its request before the case's own limit.
    await session.post("/timeouts", { script: 600_000 });
    const pending = session.post("/execute/async", { script: "", args: [] });
    writeFileSync(sayTakenOver, "");
    await assert.rejects(pending, /another driver took over this program's automation session/);
    await assert.rejects(session.execute("return 1;"), /another driver took over/);
    assert.equal(session.lost, true);
    // Closing it leaves the driver ready for the next session.
    await session.close();
    session = await openSession(driver);
    await waitFor("the front end to mount again", () => frontEndMounted(session));
  });

  it("opens the session once more when another driver took the program over during its start", async () => {
    writeFileSync(nextLaunch, "taken-over-at-start");
    const firstBase = driver.base;
    session = await openSession(driver);
    assert.equal(existsSync(nextLaunch), false, "the first launch never happened");
    assert.equal(session.lost, false);
    assert.notEqual(driver.base, firstBase, "the session taken over was kept");
    await waitFor("the front end to mount", () => frontEndMounted(session));
  });
});
