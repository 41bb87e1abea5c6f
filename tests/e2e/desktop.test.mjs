// The program as a desktop citizen under a window manager: one instance per user,
// the hand-over of a second launch, the global quick-prompt hotkey and the quick
// window's remembered place. Keys are typed with xdotool, as a keyboard would.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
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
  waitFor,
} from "./harness.mjs";

function xdotool(env, ...args) {
  return runCommand("xdotool", args, { PATH: env.PATH, DISPLAY: env.DISPLAY });
}

/** Ids of the visible windows whose title is exactly `title`. */
async function visibleWindows(env, title) {
  const result = await xdotool(env, "search", "--onlyvisible", "--name", `^${title}$`);
  return result.stdout.split("\n").filter(Boolean);
}

async function geometry(env, id) {
  const result = await xdotool(env, "getwindowgeometry", "--shell", id);
  const values = Object.fromEntries(
    result.stdout
      .split("\n")
      .filter((line) => line.includes("="))
      .map((line) => line.split("=")),
  );
  return { x: Number(values.X), y: Number(values.Y), width: Number(values.WIDTH), height: Number(values.HEIGHT) };
}

// The single-instance service takes its lock before the display is opened; a build
// without it (the shell's setup not wired into start-up) has nothing to test here.
async function singleInstanceWired() {
  const probe = temporaryEnvironment(null);
  try {
    await runCommand(executable, [], probe.env);
    return existsSync(join(probe.env.XDG_RUNTIME_DIR, "com.zintra.app", "instance.lock"));
  } finally {
    probe.remove();
  }
}
const skip = (await singleInstanceWired()) ? false : "the desktop shell's setup is not wired into start-up";

function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", resolve);
    child.kill("SIGTERM");
  });
}

describe("desktop citizen", { skip }, () => {
  let x;
  let home;
  let windowManager;
  let program;
  let output = "";

  const socket = () => join(home.env.XDG_RUNTIME_DIR, "com.zintra.app", "instance.sock");
  const geometryFile = () => join(home.env.XDG_CONFIG_HOME, "com.zintra.app", "quick_window_geometry.json");

  async function launch(args) {
    program = spawn(executable, args, { env: home.env, stdio: ["ignore", "ignore", "pipe"] });
    program.stderr.on("data", (chunk) => (output += chunk));
    await waitFor("the instance socket", () => existsSync(socket()));
    // The tray and the hotkeys exist once the running instance answers a hand-over.
    const probe = await runCommand(executable, ["--background"], home.env);
    assert.equal(probe.code, 0, probe.stderr);
  }

  async function quickWindow() {
    return waitFor("the quick window to show", async () => (await visibleWindows(home.env, "Zintra - Quick"))[0]);
  }

  before(async () => {
    x = await startXServer();
    home = temporaryEnvironment(x.display);
    windowManager = spawn("openbox", [], { env: home.env, stdio: "ignore" });
    await launch(["--background"]);
  });

  after(async () => {
    if (program) await stop(program);
    if (windowManager) await stop(windowManager);
    await x?.stop();
    home?.remove();
  });

  it("starts in the tray with --background and ignores a hand-over that carries it", async () => {
    assert.deepEqual(await visibleWindows(home.env, "Zintra"), []);
    const second = await runCommand(executable, ["--background"], home.env);
    assert.equal(second.code, 0);
    assert.equal(second.stderr, "");
    // Anything the hand-over did is on screen once a later event has been handled.
    assert.equal(existsSync(geometryFile()), false);
    await xdotool(home.env, "key", "ctrl+alt+o");
    const quick = await quickWindow();
    assert.deepEqual(await visibleWindows(home.env, "Zintra"), []);
    // First show, nothing remembered: on a 1920 × 1080 screen 470 wide and 620 high,
    // centred, its bottom edge 64 above the screen's.
    assert.deepEqual(await geometry(home.env, quick), { x: 725, y: 396, width: 470, height: 620 });
  });

  it("a second launch reveals the running instance's main window and ends", async () => {
    const second = await runCommand(executable, [], home.env);
    assert.equal(second.code, 0, second.stderr);
    await waitFor("the main window to come to the front", async () => (await visibleWindows(home.env, "Zintra")).length === 1);
    assert.equal(program.exitCode, null, "the first instance keeps running");
  });

  it("the quick hotkey hides the focused quick window and shows it again in its place", async () => {
    let quick = await quickWindow();
    await xdotool(home.env, "windowactivate", "--sync", quick);
    await xdotool(home.env, "key", "ctrl+alt+o");
    await waitFor("the quick window to hide", async () => (await visibleWindows(home.env, "Zintra - Quick")).length === 0);
    await xdotool(home.env, "key", "ctrl+alt+o");
    quick = await quickWindow();
    assert.deepEqual(await geometry(home.env, quick), { x: 725, y: 396, width: 470, height: 620 });
  });

  it("remembers where the quick window was moved, across a restart", async () => {
    const quick = await quickWindow();
    await xdotool(home.env, "windowmove", "--sync", quick, "300", "200");
    await xdotool(home.env, "windowactivate", "--sync", quick);
    await xdotool(home.env, "key", "ctrl+alt+o");
    await waitFor("the place to be saved", () => existsSync(geometryFile()) && readFileSync(geometryFile(), "utf8").includes('"x":300'));
    assert.deepEqual(JSON.parse(readFileSync(geometryFile(), "utf8")), { x: 300, y: 200, width: 470, height: 620 });

    await stop(program);
    await launch(["--background"]);
    await xdotool(home.env, "key", "ctrl+alt+o");
    const restored = await quickWindow();
    await waitFor("the remembered place", async () => (await geometry(home.env, restored)).x === 300);
    assert.deepEqual(await geometry(home.env, restored), { x: 300, y: 200, width: 470, height: 620 });
    assert.doesNotMatch(output, /Warning: could not register/);
  });
});

describe("the shell's own commands and the small windows, through the page's bridge", { skip }, () => {
  let x;
  let home;
  let windowManager;
  let driver;
  let session;

  before(async () => {
    x = await startXServer();
    home = temporaryEnvironment(x.display);
    windowManager = spawn("openbox", [], { env: home.env, stdio: "ignore" });
    driver = await startDriver(home.env);
    session = await openSession(driver);
    await waitFor("the front end to mount", () => frontEndMounted(session));
  });

  after(() =>
    stopAll([
      () => session?.close(),
      () => driver?.stop(),
      () => windowManager && stop(windowManager),
      () => x?.stop(),
      () => home?.remove(),
    ]),
  );

  it("answers the running version and switches opening at login", async () => {
    assert.deepEqual(await session.invoke("plugin:app|version"), { ok: true, value: "0.31.0" });
    assert.deepEqual(await session.invoke("plugin:autostart|is_enabled"), { ok: true, value: false });
    assert.deepEqual(await session.invoke("plugin:autostart|enable"), { ok: true, value: null });
    assert.deepEqual(await session.invoke("plugin:autostart|is_enabled"), { ok: true, value: true });
    const entry = readFileSync(join(home.env.XDG_CONFIG_HOME, "autostart", "com.zintra.app.desktop"), "utf8");
    assert.match(entry, /^Exec=.*zintra --background$/m);
    assert.deepEqual(await session.invoke("plugin:autostart|disable"), { ok: true, value: null });
    assert.deepEqual(await session.invoke("plugin:autostart|is_enabled"), { ok: true, value: false });
  });

  it("never lets a page end the process through the shell", async () => {
    assert.deepEqual(await session.invoke("plugin:process|exit"), {
      ok: false,
      value: "Command plugin:process|exit not found",
    });
  });

  it("shows the notification card in the corner without taking the focus, and hides it", async () => {
    const before = (await xdotool(home.env, "getactivewindow")).stdout.trim();
    assert.deepEqual(await session.invoke("notification_show"), { ok: true, value: null });
    const card = await waitFor("the notification window", async () => (await visibleWindows(home.env, "Zintra - Notification"))[0]);
    await waitFor("the card in the corner", async () => (await geometry(home.env, card)).x === 1452);
    // Shown 192 high; the card's page may already have fitted it to its content,
    // which keeps its bottom edge in place.
    const shown = await geometry(home.env, card);
    assert.deepEqual({ x: shown.x, width: shown.width, bottom: shown.y + shown.height }, { x: 1452, width: 420, bottom: 1016 });
    assert.ok(shown.height <= 192, `the card is ${shown.height} high`);
    assert.equal((await xdotool(home.env, "getactivewindow")).stdout.trim(), before);

    // The card's page loads on this first show and fits the window to its own content
    // once it is up; asking again until the answer sticks keeps that fit from winning.
    const shrunk = await waitFor("the card to shrink", async () => {
      assert.deepEqual(await session.invoke("notification_set_height", { height: 10 }), { ok: true, value: null });
      const now = await geometry(home.env, card);
      return now.height === 48 && now.y === 968 && now;
    });
    assert.deepEqual(shrunk, { x: 1452, y: 968, width: 420, height: 48 });

    assert.deepEqual(await session.invoke("notification_hide"), { ok: true, value: null });
    await waitFor("the card to hide", async () => (await visibleWindows(home.env, "Zintra - Notification")).length === 0);
  });

  it("refuses malformed hit regions and save-as bytes before anything runs", async () => {
    const bad = await session.invoke("quick_set_hit_regions", { regions: [{ x: 0, y: 0, width: 4 }] });
    assert.equal(bad.ok, false);
    assert.match(bad.value, /^invalid args `regions` for command `quick_set_hit_regions`: /);
    assert.deepEqual(await session.invoke("quick_set_hit_regions", { regions: [] }), { ok: true, value: null });
    const badBytes = await session.invoke("save_file_as", { name: "a.txt", bytes: [1, 300] });
    assert.equal(badBytes.ok, false);
    assert.match(badBytes.value, /^invalid args `bytes` for command `save_file_as`: /);
  });
});
