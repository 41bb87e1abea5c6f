// Focus mode on a real desktop: Xvfb with a window manager, two real programs
// (xlogo to work in, an xterm as the distraction), and the program watching which
// of them is in front. Switching drives the guard to a nudge, then, at shield
// level, to a shield over the screen; a granted exception takes it down, and
// ending the session closes the shield's window.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { decodeXwd, encodePng } from "./png.mjs";
import { frontEndMounted, openSession, runCommand, startDriver, startXServer, stopAll, temporaryEnvironment, waitFor } from "./harness.mjs";

const SHIELD_TITLE = "Zintra \u2014 Focus shield";

function xdotool(env, ...args) {
  return runCommand("xdotool", args, { PATH: env.PATH, DISPLAY: env.DISPLAY });
}

async function windowIds(env, ...search) {
  const result = await xdotool(env, "search", ...search);
  return result.stdout.split("\n").filter(Boolean);
}

// The overlay as the X server shows it, saved as a picture.
function overlayPicture(env, window) {
  const dump = execFileSync("xwd", ["-silent", "-id", window], {
    env: { PATH: env.PATH, DISPLAY: env.DISPLAY },
    maxBuffer: 64 * 1024 * 1024,
  });
  const image = decodeXwd(dump);
  const pixel = (x, y) => [...image.rgb.subarray((y * image.width + x) * 3, (y * image.width + x) * 3 + 3)].join(",");
  return { ...image, pixel };
}

function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", resolve);
    child.kill("SIGTERM");
  });
}

describe("focus mode on a desktop with a window manager", () => {
  let x;
  let home;
  let windowManager;
  let driver;
  let session;
  const programs = [];
  let work;
  let distraction;

  async function call(command, args = {}) {
    const reply = await session.invoke(command, args);
    assert.equal(reply.ok, true, `${command}: ${reply.value}`);
    return reply.value;
  }

  async function start(command, args, title) {
    programs.push(spawn(command, args, { env: home.env, stdio: "ignore" }));
    return waitFor(`${command} to map its window`, async () => (await windowIds(home.env, "--onlyvisible", "--name", title))[0]);
  }

  // The window manager has made it the active window.
  async function bringToFront(window) {
    await waitFor(`window ${window} to come to the front`, async () => {
      await xdotool(home.env, "windowactivate", "--sync", window);
      return (await xdotool(home.env, "getactivewindow")).stdout.trim() === window;
    });
  }

  before(async () => {
    x = await startXServer();
    home = temporaryEnvironment(x.display);
    windowManager = spawn("openbox", [], { env: home.env, stdio: "ignore" });
    driver = await startDriver(home.env);
    session = await openSession(driver, ["--background"]);
    await waitFor("the front end to mount", () => frontEndMounted(session));
    work = await start("xlogo", [], "^xlogo$");
    distraction = await start("xterm", ["-T", "Videos", "-e", "sleep", "600"], "^Videos$");
    await call("focus_save_settings", {
      settings: { pollIntervalSeconds: 1, scoreThreshold: 3, blockProcesses: ["xterm"], interventionMode: "soft", nudgeStyle: "card" },
    });
  });

  after(() =>
    stopAll([
      ...programs.map((program) => () => stop(program)),
      () => session?.close(),
      () => driver?.stop(),
      () => windowManager && stop(windowManager),
      () => x?.stop(),
      () => home?.remove(),
    ]),
  );

  it("nudges when the distraction stays in front", async () => {
    await bringToFront(work);
    const started = await call("focus_start_session", { request: { sessionLabel: "Write the report", shield: "nudge" } });
    assert.equal(started.active, true);
    await bringToFront(distraction);
    const nudged = await waitFor("a nudge", async () => {
      const state = await call("focus_get_state");
      return state.currentNudge ? state : null;
    });
    assert.equal(nudged.currentNudge.matchedProcess, "xterm");
    assert.equal(nudged.currentNudge.sessionLabel, "Write the report");
    // The history line is written just after the nudge is shown.
    const history = await waitFor("the nudge's history line", async () => {
      const lines = await call("focus_list_history", { limit: 5 });
      return lines.length > 0 ? lines : null;
    });
    assert.equal(history[0].matchedProcess, "xterm", "the nudge left its history line");
    assert.deepEqual(await windowIds(home.env, "--name", SHIELD_TITLE), [], "no shield at nudge level");
  });

  it("shields the distraction at shield level, and a grant takes the shield down", async () => {
    await bringToFront(work);
    await call("focus_start_session", { request: { sessionLabel: "Write the report", shield: "shield" } });
    // The shield pushes it away as soon as it comes to the front: it is asked for
    // once, not waited on.
    await xdotool(home.env, "windowactivate", distraction);
    const engagement = await waitFor("the shield", () => call("focus_shield_engagement"));
    assert.equal(engagement.process, "xterm");
    // The card's overlay is picked after the window was minimised: where the window
    // manager has already moved it off every monitor, no overlay is named and each
    // draws the card, which on this one-monitor screen is the same overlay.
    assert.ok([null, "shield-0"].includes(engagement.cardWindow), `card window ${engagement.cardWindow}`);
    await waitFor(
      "the overlay over the screen",
      async () => (await windowIds(home.env, "--onlyvisible", "--name", SHIELD_TITLE)).length === 1,
    );
    // The overlay's page draws the card in the middle of its cover.
    const [overlay] = await windowIds(home.env, "--onlyvisible", "--name", SHIELD_TITLE);
    const shown = await waitFor("the card on the overlay", () => {
      const image = overlayPicture(home.env, overlay);
      const centre = image.pixel(image.width >> 1, image.height >> 1);
      return centre !== image.pixel(8, 8) && centre !== "0,0,0" ? image : null;
    });
    writeFileSync(join(process.env.ZINTRA_SHOTS || tmpdir(), "focus-shield.png"), encodePng(shown.width, shown.height, shown.rgb));
    await waitFor(
      "the distraction to be minimised",
      async () => !(await windowIds(home.env, "--onlyvisible", "--name", "^Videos$")).includes(distraction),
    );

    // A password prompt of the system's authorisation agent comes up meanwhile: the
    // shield leaves it on screen through two poll ticks of the monitor (its window
    // switch alone wakes the monitor at once).
    const agent = join(home.home, "polkit-gnome-authentication-agent-1");
    copyFileSync("/usr/bin/xterm", agent);
    const prompt = await start(agent, ["-T", "Authenticate", "-e", "sleep", "600"], "^Authenticate$");
    await bringToFront(prompt);
    for (const watchUntil = Date.now() + 2000; Date.now() < watchUntil;) {
      const shown = await windowIds(home.env, "--onlyvisible", "--name", "^Authenticate$");
      assert.ok(shown.includes(prompt), "the prompt stays on screen");
    }
    assert.equal((await call("focus_shield_engagement"))?.process, "xterm", "the shield stays on the distraction");

    const refused = await session.invoke("focus_shield_ready", {});
    assert.deepEqual(refused, { ok: false, value: "only a shield overlay can arm itself" }, "the main window is no overlay");

    const granted = await call("focus_shield_grant", { request: { process: "xterm", reason: "the talk", minutes: 10 } });
    assert.equal(granted.grants[0].process, "xterm");
    assert.equal(await call("focus_shield_engagement"), null);
    await waitFor("the overlay to hide", async () => (await windowIds(home.env, "--onlyvisible", "--name", SHIELD_TITLE)).length === 0);
  });

  it("closes the shield's window when the session ends", async () => {
    assert.equal((await windowIds(home.env, "--name", SHIELD_TITLE)).length, 1, "the hidden overlay waits for reuse");
    const ended = await call("focus_end_session");
    assert.equal(ended.active, false);
    await waitFor("the overlay window to close", async () => (await windowIds(home.env, "--name", SHIELD_TITLE)).length === 0);
  });
});
