// The signed-in shell of the real program used as a person without a mouse would,
// a strip full of slots, and the dark settings panel as the real engine paints it.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import {
  boxOf,
  click,
  find,
  focusedElement,
  focusedIs,
  focusInside,
  isPresent,
  KEYS,
  pressKeys,
  pressUntil,
  testId,
  textOf,
  typeInto,
  typeKeys,
  waitForSessionState,
  waitForVisiblePages,
} from "./page.mjs";
import { decodePng, textContrast } from "./png.mjs";
import { PASSWORD, startRig, startSignedIn } from "./rig.mjs";
import { openSettingsSection } from "./settings.mjs";

const SHOTS = process.env.ZINTRA_SHOTS || tmpdir();

const count = (session, selector) => session.execute("return document.querySelectorAll(arguments[0]).length;", [selector]);

/** The program signed in to an account of its own. */
async function signedIn(email) {
  const { rig, session } = await startSignedIn([{ email, password: PASSWORD }]);
  return { rig, session };
}

async function pressUntilFocused(session, key, wanted, limit = 20) {
  for (let i = 0; i < limit; i += 1) {
    if ((await focusedElement(session)) === wanted) return;
    await pressKeys(session, key);
  }
  assert.equal(await focusedElement(session), wanted);
}

describe("the shell by keyboard", () => {
  let rig;
  let session;

  before(async () => {
    rig = await startRig([{ email: "noor@example.com", password: PASSWORD, displayName: "Noor" }]);
    session = await rig.start();
  });

  after(async () => {
    await rig?.stop();
  });

  it("signs in with the keys alone: Tab between the fields, Enter to send", async () => {
    await waitFor("the sign-in screen", () => isPresent(session, testId("sign-in-gate")));
    await typeInto(session, testId("sign-in-email"), "noor@example.com");
    await pressKeys(session, KEYS.tab);
    assert.equal(await focusedElement(session), "sign-in-password");
    await typeKeys(session, PASSWORD);
    await pressKeys(session, KEYS.enter);
    await waitForSessionState(session, "signed-in");
    await waitForVisiblePages(session, ["today"]);
  });

  it("opens search, picks a result with the arrows and Enter, and gives the focus back", async () => {
    await pressKeys(session, KEYS.control, "k");
    await waitFor("the search field to take the focus", async () =>
      session.execute("return document.activeElement?.closest('[data-testid=\"search-panel\"]') !== null;"),
    );
    // "h" finds the pages Hub, Chat, Flashcards, Habits and Check-ins; the arrows stop at the first.
    await typeKeys(session, "h");
    await waitFor("the pages found", async () => (await textOf(session, ".search-result .search-result__label")) === "Hub");
    await pressKeys(session, KEYS.down);
    await pressKeys(session, KEYS.down);
    await pressKeys(session, KEYS.up);
    await pressKeys(session, KEYS.up);
    await pressKeys(session, KEYS.up);
    assert.equal(await textOf(session, '.search-result[aria-selected="true"] .search-result__label'), "Hub");
    await pressKeys(session, KEYS.enter);
    await waitForVisiblePages(session, ["hub"]);
    assert.equal(await isPresent(session, testId("search-panel")), false);

    // Nothing had the focus before search, so the page it opened has it now, not the body.
    await waitFor("the focus on the Hub page", () => focusInside(session, testId("page-hub")));

    // From a sidebar entry, search is left with Escape and the entry has the focus again.
    await pressUntil(session, KEYS.f6, "the Hub entry", focusedIs(session, "nav-hub"), 6);
    await pressKeys(session, KEYS.control, "k");
    await waitFor("search to open", () => isPresent(session, testId("search-panel")));
    await pressKeys(session, KEYS.escape);
    await waitFor("search to close", async () => !(await isPresent(session, testId("search-panel"))));
    assert.equal(await focusedElement(session), "nav-hub");
  });

  it("opens settings from the sidebar, moves between sections, and leaves with Escape", async () => {
    await pressKeys(session, KEYS.end);
    assert.equal(await focusedElement(session), "nav-settings");
    await pressKeys(session, KEYS.enter);
    await waitFor("the settings to open on Appearance", async () => (await focusedElement(session)) === "settings-nav-ui");
    await pressKeys(session, KEYS.down);
    assert.equal(await focusedElement(session), "settings-nav-notifications");
    await pressKeys(session, KEYS.end);
    assert.equal(await focusedElement(session), "settings-nav-organization");
    await pressKeys(session, KEYS.up);
    assert.equal(await focusedElement(session), "settings-nav-account");
    await pressKeys(session, KEYS.enter);
    await waitFor("the account section", () => isPresent(session, testId("settings-account")));
    // F6 moves into the section; its first control is the Sign out button.
    await pressKeys(session, KEYS.f6);
    assert.equal(await focusedElement(session), "Sign out");
    await pressKeys(session, KEYS.escape);
    await waitFor("the settings to close", async () => !(await isPresent(session, ".settings-dialog")));
    assert.equal(await focusedElement(session), "nav-settings");
  });

  it("switches slots from the strip, groups one from its menu, and moves between its tabs", async () => {
    const openInNewTab = async (query) => {
      await pressKeys(session, KEYS.control, "k");
      await waitFor("search to open", () => isPresent(session, testId("search-panel")));
      await typeKeys(session, query);
      await pressKeys(session, KEYS.control, KEYS.enter);
    };
    await openInNewTab("calen");
    await waitForVisiblePages(session, ["calendar"]);
    assert.equal(await count(session, testId("page-slot")), 2);

    // Shift+F6 moves back from the sidebar to the strip's shown slot in the title bar; the arrows walk the slots.
    await pressKeys(session, KEYS.shift, KEYS.f6);
    assert.equal(await session.execute("return document.activeElement.classList.contains('is-shown');"), true);
    await pressKeys(session, KEYS.left);
    await pressKeys(session, KEYS.enter);
    await waitForVisiblePages(session, ["hub"]);

    // The menu key opens the slot's menu with its first entry focused.
    await pressKeys(session, KEYS.shift, KEYS.f10);
    await waitFor("the slot's menu", () => isPresent(session, ".context-menu"));
    assert.equal(await focusedElement(session), "Group this page");
    await pressKeys(session, KEYS.enter);
    await waitFor("the group editor", () => isPresent(session, ".group-editor"));
    await pressKeys(session, KEYS.escape);
    await waitFor("the editor to close", async () => !(await isPresent(session, ".group-editor")));

    await openInNewTab("note");
    await waitFor("a second tab in the group", async () => (await count(session, `${testId("group-slot")} ${testId("tab")}`)) === 2);
    await waitForVisiblePages(session, ["notes"]);
    await pressKeys(session, KEYS.control, KEYS.left);
    await waitForVisiblePages(session, ["hub"]);
    await pressKeys(session, KEYS.control, KEYS.right);
    await waitForVisiblePages(session, ["notes"]);
  });

  it("asks before closing running terminals, with Cancel as the choice Enter makes", async () => {
    await pressKeys(session, KEYS.control, "k");
    await waitFor("search to open", () => isPresent(session, testId("search-panel")));
    await typeKeys(session, "termin");
    await pressKeys(session, KEYS.enter);
    await waitForVisiblePages(session, ["terminals"]);
    await session.execute(`
      const tab = document.querySelector('[data-testid="tab"].is-active, [data-testid="tab"][aria-selected="true"]');
      localStorage.setItem("zintra.terminals.panes." + tab.dataset.tabId, JSON.stringify(["a", "b"]));`);
    await pressKeys(session, KEYS.control, "l");
    await waitFor("the question", () => isPresent(session, ".confirm-dialog"));
    assert.equal(await textOf(session, ".confirm-dialog__title"), "Close these 2 terminals?");
    assert.equal(await focusedElement(session), "confirm-cancel");
    await pressKeys(session, KEYS.enter);
    await waitFor("the question to go", async () => !(await isPresent(session, ".confirm-dialog")));
    await waitForVisiblePages(session, ["terminals"]);
  });
});

describe("the strip with every slot in use", () => {
  let rig;
  let session;

  before(async () => {
    ({ rig, session } = await signedIn("ines@example.com"));
  });

  after(async () => {
    await rig?.stop();
  });

  /** Where the shown slot is against the strip's visible part and the window. */
  const shownSlotPlace = () =>
    session.execute(`
      const strip = document.querySelector('[data-testid="tab-strip"]').getBoundingClientRect();
      const slot = document.querySelector('.slot.is-shown').getBoundingClientRect();
      return {
        inStrip: slot.left >= strip.left - 1 && slot.right <= strip.right + 1,
        inWindow: slot.left >= 0 && slot.right <= window.innerWidth,
        index: [...document.querySelectorAll('[data-testid="tab-strip"] > .slot')].findIndex((s) => s.classList.contains("is-shown")),
      };`);

  it("keeps the shown slot of sixteen in view, however many there are", async () => {
    for (let slots = 1; slots < 16; slots += 1) await click(session, testId("new-page"));
    await waitFor("sixteen slots", async () => (await count(session, testId("page-slot"))) === 16);
    assert.equal(await isPresent(session, testId("new-page")), false);
    const overflow = await session.execute(
      "const s = document.querySelector('[data-testid=\"tab-strip\"]'); return s.scrollWidth > s.clientWidth;",
    );
    assert.equal(overflow, true, "sixteen slots should not fit the strip at this width");
    await waitFor("the last slot to be in view", async () => {
      const place = await shownSlotPlace();
      return place.index === 15 && place.inStrip && place.inWindow;
    });
  });

  it("scrolls the strip with the wheel", async () => {
    const scrolled = await session.execute(`
      const strip = document.querySelector('[data-testid="tab-strip"]');
      const before = strip.scrollLeft;
      strip.dispatchEvent(new WheelEvent("wheel", { deltaY: -400, bubbles: true, cancelable: true }));
      return before - strip.scrollLeft;`);
    assert.ok(scrolled > 0, `the strip should scroll back, moved ${scrolled}`);
  });

  it("reaches the first slot with the keys and brings it into view", async () => {
    await pressKeys(session, KEYS.f6);
    await waitFor("the strip to have the focus", async () => session.execute("return document.activeElement?.classList.contains('slot');"));
    for (let i = 0; i < 15; i += 1) await pressKeys(session, KEYS.left);
    await pressKeys(session, KEYS.enter);
    await waitFor("the first slot to be shown and in view", async () => {
      const place = await shownSlotPlace();
      return place.index === 0 && place.inStrip && place.inWindow;
    });
  });
});

describe("the dark settings panel", () => {
  let rig;
  let session;

  before(async () => {
    ({ rig, session } = await signedIn("ola@example.com"));
  });

  after(async () => {
    await rig?.stop();
  });

  it("draws its text in the typefaces it carries, not in whatever the system has", async () => {
    const loaded = await session.post("/execute/async", {
      script: `
        const done = arguments[0];
        document.fonts.ready.then(() => done({
          body: document.fonts.check('600 16px "Hanken Grotesk"'),
          display: document.fonts.check('600 16px "Sora"'),
          faces: [...document.fonts].filter((face) => face.status === "loaded").map((face) => face.family.replace(/"/g, "")),
        }));`,
      args: [],
    });
    assert.equal(loaded.body, true);
    assert.equal(loaded.display, true);
    assert.ok(loaded.faces.includes("Hanken Grotesk"), JSON.stringify(loaded.faces));
  });

  it("paints every control of the appearance section readable", async () => {
    await openSettingsSection(session, "ui");
    await click(session, `${testId("settings-appearance")} [role="radiogroup"] [role="radio"]:nth-child(2)`);
    await waitFor("the dark theme", () => session.execute("return document.documentElement.classList.contains('dark');"));
    assert.equal(await session.execute("return getComputedStyle(document.documentElement).colorScheme;"), "dark");
    // Let the theme's colour transitions finish before the picture is taken.
    await waitFor("the colours to settle", async () => {
      const first = await session.execute(`return getComputedStyle(document.querySelector('${testId("language-select")}')).color;`);
      await new Promise((resolve) => setTimeout(resolve, 200));
      return first === (await session.execute(`return getComputedStyle(document.querySelector('${testId("language-select")}')).color;`));
    });
    const picture = Buffer.from(await session.get("/screenshot"), "base64");
    writeFileSync(join(SHOTS, "dark-settings.png"), picture);
    const image = decodePng(picture);
    const scale = await session.execute("return window.devicePixelRatio;");
    const controls = {
      "language select": testId("language-select"),
      "theme switch": '[role="radiogroup"][aria-label="Theme"] [role="radio"]:nth-child(1)',
      "chosen theme": '[role="radiogroup"][aria-label="Theme"] [role="radio"]:nth-child(2)',
      "text size switch": '[role="radiogroup"][aria-label="Font size"] [role="radio"]:nth-child(3)',
      "palette name": `${testId("palette-deep")} .swatch-chip__name`,
    };
    for (const [name, selector] of Object.entries(controls)) {
      assert.ok(await find(session, selector), `${name} is on screen`);
      const box = await boxOf(session, selector);
      const scaled = { x: box.x * scale, y: box.y * scale, width: box.width * scale, height: box.height * scale };
      // The list's arrow is drawn in the control's right end; the text is what must be readable.
      const skipRight = name === "language select" ? 40 * scale : 0;
      const { ratio, ink, background } = textContrast(image, scaled, skipRight);
      assert.ok(ratio >= 4.5, `${name}: ink ${ink} on ${background} has a contrast of ${ratio.toFixed(2)}:1`);
    }
  });
});
