// Pictures of the main window as the X server shows it, and the steps around
// them: a click on an element found by its text, the theme switched in the
// settings, and colour transitions waited out.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { visibleMainWindows, waitFor } from "./harness.mjs";
import { decodeXwd, encodePng } from "./png.mjs";
import { click, testId } from "./page.mjs";
import { closeSettings, openSettingsSection } from "./settings.mjs";

const SHOTS = process.env.ZINTRA_SHOTS || tmpdir();
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

/**
 * Clicks, as the mouse does, the first element matching the selector whose text contains `text`,
 * once it takes the click: a menu or popover that is still opening answers "not interactable"
 * or "click intercepted", and nothing is clicked.
 */
export async function clickText(session, selector, text) {
  await waitFor(`${selector} "${text}" to take a click`, async () => {
    const element = await session.execute(
      `return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1]) && e.getClientRects().length > 0) ?? null;`,
      [selector, text],
    );
    if (!element) return false;
    await session.post(`/element/${element[ELEMENT]}/click`);
    return true;
  });
}

/** Lets colour transitions finish before a picture is taken. */
export async function settle(session, selector) {
  await waitFor("the colours to settle", async () => {
    const first = await session.execute(`return getComputedStyle(document.querySelector(arguments[0])).backgroundColor;`, [selector]);
    await new Promise((resolve) => setTimeout(resolve, 250));
    return first === (await session.execute(`return getComputedStyle(document.querySelector(arguments[0])).backgroundColor;`, [selector]));
  });
}

/**
 * A picture of the main window as the X server shows it. (WebKit's own snapshot
 * waits for a new frame, which a page at rest does not make.)
 */
export async function picture(rig, name) {
  const env = { PATH: process.env.PATH, DISPLAY: rig.home.env.DISPLAY };
  const [windowId] = await visibleMainWindows(env.DISPLAY);
  const dump = execFileSync("xwd", ["-silent", "-id", windowId], { env, maxBuffer: 64 * 1024 * 1024 });
  const { width, height, rgb } = decodeXwd(dump);
  writeFileSync(join(SHOTS, `${name}.png`), encodePng(width, height, rgb));
}

export async function setTheme(session, dark) {
  await openSettingsSection(session, "ui");
  await click(session, `${testId("settings-appearance")} [role="radiogroup"] [role="radio"]:nth-child(${dark ? 2 : 1})`);
  await waitFor("the theme", async () => (await session.execute("return document.documentElement.classList.contains('dark');")) === dark);
  await closeSettings(session);
}
