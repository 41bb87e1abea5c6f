// The caret of a focused field while nobody is at the keyboard, in the real quick prompt
// as the X server shows it: it blinks, stops blinking once the desktop's blink timeout has
// passed without a key or click (here 2 s, from the GTK settings of the test's home) and
// stays shown whatever its phase was then, blinks again at the next key, and keeps its
// place in the text. An editable that is not a field keeps blinking, and so does every
// caret while the desktop says a screen reader runs.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { frontEndMounted, openSession, runCommand, startDriver, startXServer, stopAll, temporaryEnvironment, waitFor } from "./harness.mjs";
import { decodeXwd } from "./png.mjs";

const BLINK_TIMEOUT_S = 2;
const BLINK_TIME_MS = 600;

let x;
let home;
let driver;
let session;
let quickWindow;

function xEnv() {
  return { PATH: process.env.PATH, DISPLAY: home.env.DISPLAY };
}

/** A real key press of Shift, as the desktop delivers it: an interaction that types nothing. */
function pressShift() {
  execFileSync("xdotool", ["key", "shift"], { env: xEnv() });
}

function typeText(text) {
  execFileSync("xdotool", ["type", "--delay", "30", text], { env: xEnv() });
}

/** The rectangle, in window pixels, where the caret of the focused field (empty, or at `at`) is drawn. */
async function caretBox(at = 0) {
  return session.execute(
    `const field = document.activeElement;
     const style = getComputedStyle(field);
     const rect = field.getBoundingClientRect();
     const probe = document.createElement("span");
     probe.style.cssText = "position:absolute;visibility:hidden;white-space:pre;font:" + style.font;
     probe.textContent = field.value.slice(0, arguments[0]);
     document.body.append(probe);
     const offset = probe.getBoundingClientRect().width;
     probe.remove();
     const left = rect.left + parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft) + offset;
     const top = rect.top + parseFloat(style.borderTopWidth) + parseFloat(style.paddingTop);
     return { left: Math.round(left) - 2, top: Math.round(top), width: 5, height: Math.round(parseFloat(style.lineHeight) || 18) };`,
    [at],
  );
}

/** Whether the window's picture shows a caret (dark pixels in a column where only the background and light text are). */
function caretShown(box) {
  const dump = execFileSync("xwd", ["-silent", "-id", quickWindow], { env: xEnv(), maxBuffer: 64 * 1024 * 1024 });
  const { width, rgb } = decodeXwd(dump);
  let dark = 0;
  for (let y = box.top; y < box.top + box.height; y += 1)
    for (let x = box.left; x < box.left + box.width; x += 1) {
      const at = (y * width + x) * 3;
      if (rgb[at] + rgb[at + 1] + rgb[at + 2] < 250) dark += 1;
    }
  return dark >= box.height / 2;
}

/** The caret's states seen in pictures taken over `ms`. */
async function statesOver(box, ms) {
  const seen = [];
  const end = Date.now() + ms;
  while (Date.now() < end) {
    seen.push(caretShown(box));
    await new Promise((resolve) => setTimeout(resolve, 40));
  }
  return seen;
}

/** Waits until the caret has been shown in every picture for two blink periods running. */
async function waitForSteadyCaret(box) {
  let shownSince = null;
  await waitFor(
    "the caret to stop blinking, shown",
    () => {
      if (!caretShown(box)) shownSince = null;
      else shownSince ??= Date.now();
      return shownSince !== null && Date.now() - shownSince >= 2 * BLINK_TIME_MS;
    },
    BLINK_TIMEOUT_S * 1000 + 20000,
    40,
  );
}

function blinks(states) {
  return states.includes(true) && states.includes(false);
}

/**
 * The program with its quick prompt shown and focused, in a home whose GTK settings set
 * the blink; `gsettings` lines go to the desktop's settings the program reads.
 */
async function startQuickPrompt(gsettings = "") {
  x = await startXServer();
  home = temporaryEnvironment(x.display);
  mkdirSync(join(home.env.XDG_CONFIG_HOME, "gtk-3.0"), { recursive: true });
  writeFileSync(
    join(home.env.XDG_CONFIG_HOME, "gtk-3.0", "settings.ini"),
    `[Settings]\ngtk-cursor-blink-timeout=${BLINK_TIMEOUT_S}\ngtk-cursor-blink-time=${BLINK_TIME_MS}\n`,
  );
  if (gsettings) {
    home.env.GSETTINGS_BACKEND = "keyfile";
    mkdirSync(join(home.env.XDG_CONFIG_HOME, "glib-2.0", "settings"), { recursive: true });
    writeFileSync(join(home.env.XDG_CONFIG_HOME, "glib-2.0", "settings", "keyfile"), gsettings);
  }
  driver = await startDriver(home.env);
  session = await openSession(driver);
  await waitFor("the front end to mount", () => frontEndMounted(session));
  await session.invoke("quick_show");
  quickWindow = await waitFor("the quick prompt on screen", async () => {
    const found = await runCommand("xdotool", ["search", "--onlyvisible", "--name", "^Zintra - Quick$"], xEnv());
    return found.stdout.split("\n").filter(Boolean)[0] ?? null;
  });
  await waitFor("the quick prompt's page", async () => {
    for (const handle of await session.get("/window/handles")) {
      await session.post("/window", { handle });
      if (await session.execute("return location.hash === '#/quick' && document.activeElement instanceof HTMLTextAreaElement;"))
        return true;
    }
    return false;
  });
}

const stopQuickPrompt = () => stopAll([() => session?.close(), () => driver?.stop(), () => x?.stop(), () => home?.remove()]);

/** Whether the caret at `box` still blinks once twice the timeout has passed since a key. */
async function blinksPastTimeout(box) {
  pressShift();
  await new Promise((resolve) => setTimeout(resolve, 100));
  const first = await statesOver(box, 2 * BLINK_TIME_MS);
  assert.ok(blinks(first), `the caret blinks after a key: ${first.join(" ")}`);
  // Past twice the timeout, the caret still blinks.
  await new Promise((resolve) => setTimeout(resolve, 2 * BLINK_TIMEOUT_S * 1000));
  return blinks(await statesOver(box, 2 * BLINK_TIME_MS));
}

describe("a focused field's caret while nobody is at the keyboard", () => {
  before(() => startQuickPrompt());

  after(() => stopQuickPrompt());

  it("stops blinking after the timeout with the caret shown, whatever its phase, and blinks again at a key", async () => {
    const box = await caretBox();
    // Each round lets the caret blink from a key, then waits a different part of a blink
    // before the last key, so that the timeout finds the caret in another phase each time.
    for (const offset of [0, 130, 260, 390, 520]) {
      pressShift();
      const afterKey = await statesOver(box, 2 * BLINK_TIME_MS);
      assert.ok(blinks(afterKey), `the caret blinks after a key (round at ${offset} ms): ${afterKey.join(" ")}`);
      await new Promise((resolve) => setTimeout(resolve, offset));
      pressShift();
      await waitForSteadyCaret(box);
    }
  });

  it("keeps the caret's place in the text, where the next key types", async () => {
    pressShift();
    typeText("hello world");
    await waitFor("the text typed", async () => (await session.execute("return document.activeElement.value;")) === "hello world");
    execFileSync("xdotool", ["key", "--delay", "30", "Left", "Left", "Left", "Left", "Left", "Left"], { env: xEnv() });
    await waitFor("the caret after hello", async () => (await session.execute("return document.activeElement.selectionStart;")) === 5);
    await waitForSteadyCaret(await caretBox(5));
    assert.deepEqual(await session.execute("const f = document.activeElement; return [f.selectionStart, f.selectionEnd];"), [5, 5]);
    typeText("X");
    await waitFor(
      "the key typed where the caret was",
      async () => (await session.execute("return document.activeElement.value;")) === "helloX world",
    );
    execFileSync("xdotool", ["key", "ctrl+a", "BackSpace"], { env: xEnv() });
    await waitFor("the field emptied", async () => (await session.execute("return document.activeElement.value;")) === "");
  });

  it("keeps blinking while an editable that is not a field has the focus", async () => {
    const box = await session.execute(
      `const editor = document.createElement("div");
       editor.id = "idle-caret-editor";
       editor.contentEditable = "true";
       editor.style.cssText = "position:fixed;left:40px;top:120px;width:200px;height:30px;padding:4px;font:16px/20px sans-serif;color:#000;background:#fff;z-index:9999;outline:none";
       document.body.append(editor);
       editor.focus();
       const rect = editor.getBoundingClientRect();
       return { left: Math.round(rect.left) + 2, top: Math.round(rect.top) + 4, width: 5, height: 20 };`,
    );
    assert.ok(await blinksPastTimeout(box), "the editor's caret still blinks");
    await session.execute(`document.getElementById("idle-caret-editor").remove(); document.querySelector("textarea").focus();`);
  });
});

describe("a focused field's caret while a screen reader runs", () => {
  before(() => startQuickPrompt("[org/gnome/desktop/a11y/applications]\nscreen-reader-enabled=true\n"));
  after(() => stopQuickPrompt());

  it("keeps blinking past the timeout, its place never taken away and put back", async () => {
    assert.ok(await blinksPastTimeout(await caretBox()), "the prompt's caret still blinks");
  });
});
