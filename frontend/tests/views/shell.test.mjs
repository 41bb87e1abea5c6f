// The main window and the overlay roots, driven in a real browser against a
// faked native bridge.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { decodePng } from "../../../tests/e2e/png.mjs";
import { openPage, shot, startServer } from "./harness.mjs";

const PASSWORD = "correct horse battery";
let server;

before(async () => {
  server = await startServer();
});
after(async () => {
  await server?.close();
});

async function withPage(options, body) {
  const session = await openPage(server.url, options);
  try {
    await body(session.page, session);
    assert.deepEqual(session.errors.map(String), []);
  } finally {
    await session.close();
  }
}

const calls = (page, cmd) => page.evaluate((name) => window.__fakeCalls.filter((c) => c.cmd === name).map((c) => c.args), cmd);
const tabTitles = (page) =>
  page.$$eval('[data-testid="page-slot"] .slot__title, [data-testid="tab"] .tab__title', (els) => els.map((e) => e.textContent));

describe("sign-in", () => {
  it("signs in against the bridge and shows the workspace", async () => {
    await withPage({}, async (page) => {
      await page.waitForSelector('[data-testid="sign-in-gate"]');
      const root = page.locator('[data-testid="zintra-root"]');
      assert.equal(await root.getAttribute("data-session"), "signed-out");
      await page.fill('[data-testid="sign-in-email"]', "ada@example.test");
      await page.fill('[data-testid="sign-in-password"]', "x".repeat(11));
      assert.equal(await page.isDisabled('[data-testid="sign-in-submit"]'), true);
      await page.fill('[data-testid="sign-in-password"]', "wrong password!");
      await page.click('[data-testid="sign-in-submit"]');
      await page.waitForSelector('[data-testid="sign-in-error"]');
      assert.equal(
        await page.textContent('[data-testid="sign-in-error"]'),
        "Those credentials were not accepted. Check the email and password.",
      );
      await shot(page, "sign-in-error");
      await page.fill('[data-testid="sign-in-password"]', PASSWORD);
      await page.click('[data-testid="sign-in-submit"]');
      await page.waitForSelector('[data-testid="shell-frame"]');
      assert.equal(await root.getAttribute("data-session"), "signed-in");
      const login = (await calls(page, "backend_auth_login")).at(-1);
      assert.deepEqual(login.request, { email: "ada@example.test", password: PASSWORD, deviceName: "Zintra desktop" });
      await page.waitForSelector('[data-testid="sidebar-account"] >> text=Ada Lovelace');
      await page.waitForSelector('[data-testid="page-today"]');
      await shot(page, "shell");
    });
  });

  it("without Remember me, a reload shows the gate and clears the native session", async () => {
    await withPage({}, async (page) => {
      await page.waitForSelector('[data-testid="sign-in-gate"]');
      await page.fill('[data-testid="sign-in-email"]', "ada@example.test");
      await page.fill('[data-testid="sign-in-password"]', PASSWORD);
      await page.uncheck('[data-testid="sign-in-remember"]');
      await page.click('[data-testid="sign-in-submit"]');
      await page.waitForSelector('[data-testid="shell-frame"]');
      // A new start of the program: the window's session storage is gone.
      await page.evaluate(() => sessionStorage.clear());
      await page.reload();
      await page.waitForSelector('[data-testid="sign-in-gate"]');
      assert.equal((await calls(page, "backend_auth_clear")).length, 1);
      assert.equal(await page.inputValue('[data-testid="sign-in-email"]'), "");
    });
  });
});

describe("session", () => {
  it("says why it returned to the sign-in screen when the server ended the session, and not after a sign-out", async () => {
    await withPage({ signedIn: true }, async (page) => {
      await page.waitForSelector('[data-testid="shell-frame"]');
      // The server ends the session; the next account call reports it.
      await page.evaluate(() => {
        localStorage.setItem("__fake.signedIn", "false");
        window.dispatchEvent(new CustomEvent("zintra:backend-auth-changed"));
      });
      await page.waitForSelector('[data-testid="sign-in-expired"]');
      assert.match(await page.textContent('[data-testid="sign-in-expired"]'), /^Your session has expired/);

      await page.fill('[data-testid="sign-in-email"]', "ada@example.test");
      await page.fill('[data-testid="sign-in-password"]', PASSWORD);
      await page.click('[data-testid="sign-in-submit"]');
      await page.waitForSelector('[data-testid="shell-frame"]');
      await page.click('[data-testid="nav-settings"]');
      await page.click('[data-testid="settings-nav-account"]');
      await page.click('[data-testid="settings-account"] .account-row__head button >> text=Sign out');
      await page.waitForSelector('[data-testid="sign-in-gate"]');
      assert.equal(await page.isVisible('[data-testid="sign-in-expired"]'), false);
    });
  });
});

describe("shell", () => {
  it("navigates pages, keeps history per tab, opens tabs and splits panes", async () => {
    await withPage({ signedIn: true }, async (page) => {
      await page.waitForSelector('[data-testid="page-today"]');
      await page.click('[data-testid="nav-tasks"]');
      await page.waitForSelector('[data-testid="page-tasks"]');
      assert.equal(await page.getAttribute('[data-testid="nav-tasks"]', "aria-current"), "page");
      await page.click('[data-testid="nav-back"]');
      await page.waitForSelector('[data-testid="page-today"]:visible');
      await page.click('[data-testid="nav-forward"]');
      await page.waitForSelector('[data-testid="page-tasks"]:visible');

      await page.click('[data-testid="new-page"]');
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="page-slot"]').length === 2);
      await page.click('[data-testid="nav-notes"]');
      assert.deepEqual(await tabTitles(page), ["Tasks", "Notes"]);

      // Ctrl+W closes the active tab of the focused pane.
      await page.click('[data-testid="tab-strip"] [data-testid="page-slot"] >> text=Notes');
      await page.keyboard.press("Control+w");
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="page-slot"]').length === 1);
      await page.click('[data-testid="new-page"]');
      await page.click('[data-testid="nav-notes"]');
      await page.keyboard.press("Control+Backslash");
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="pane"]:not([hidden])').length >= 2);
      await page.keyboard.press("Control+k");
      await page.waitForSelector('[role="dialog"][aria-label="Search"]');
      await page.keyboard.press("Escape");
      await page.waitForSelector('[role="dialog"][aria-label="Search"]', { state: "detached" });
      await shot(page, "split");

      // The bare title bar moves the frameless window; its controls do not.
      await page.click('[data-testid="title-bar"] .title-bar__spacer');
      await page.click('[data-testid="title-bar"] [aria-label="Minimize"]');
      assert.equal((await calls(page, "window_minimize")).length, 1);
      assert.equal((await calls(page, "plugin:window|start_dragging")).length, 1);
    });
  });

  it("drags pages from the sidebar to a pane edge and slots onto each other", async () => {
    await withPage({ signedIn: true }, async (page) => {
      await page.waitForSelector('[data-testid="page-today"]');
      const pane = await page.locator('[data-testid="pane"]').boundingBox();
      const notes = await page.locator('[data-testid="nav-notes"]').boundingBox();
      await page.mouse.move(notes.x + 20, notes.y + 10);
      await page.mouse.down();
      await page.mouse.move(notes.x + 60, notes.y + 40, { steps: 4 });
      await page.mouse.move(pane.x + pane.width - 30, pane.y + pane.height / 2, { steps: 8 });
      await page.waitForSelector(".drop-zone >> text=Split right");
      await shot(page, "drag-split");
      await page.mouse.up();
      await page.waitForFunction(() => document.querySelectorAll('.pane-grid:not([hidden]) [data-testid="pane"]').length === 2);
      assert.deepEqual(await tabTitles(page), ["Today", "Notes"]);

      // Two lone pages: dragging one slot onto the other joins them into one group.
      await page.click('[data-testid="new-page"]');
      await page.waitForFunction(() => document.querySelectorAll("[data-slot-id]").length === 2);
      const [first, second] = await page.locator("[data-slot-id]").all();
      const from = await second.boundingBox();
      const to = await first.boundingBox();
      await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
      await page.mouse.down();
      await page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps: 10 });
      await page.mouse.up();
      await page.waitForFunction(() => document.querySelectorAll("[data-slot-id]").length === 1);
      assert.equal(await page.locator('[data-testid="tab"]').count(), 3);
    });
  });

  it("groups a page from its context menu and names the group", async () => {
    await withPage({ signedIn: true }, async (page) => {
      await page.waitForSelector('[data-testid="page-today"]');
      await page.click('[data-testid="page-slot"]', { button: "right" });
      await page.click('[role="menuitem"]:has-text("Group this page")');
      await page.waitForSelector('[data-testid="group-slot"]');
      await page.fill('.group-editor input[placeholder="Group name"]', "Deep work");
      await page.keyboard.press("Enter");
      await page.waitForSelector(".group-editor", { state: "detached" });
      assert.equal(await page.textContent('[data-testid="group-slot"] .group-chip__name'), "Deep work");
    });
  });

  it("keeps the layout across a reload", async () => {
    await withPage({ signedIn: true }, async (page) => {
      await page.waitForSelector('[data-testid="page-today"]');
      await page.click('[data-testid="nav-calendar"]');
      await page.keyboard.press("Control+Backslash");
      await page.waitForFunction(() => document.querySelectorAll('.pane-grid:not([hidden]) [data-testid="pane"]').length === 2);
      await page.click('[data-testid="nav-notes"]');
      await page.waitForFunction(() => localStorage.getItem("zintra.tabGroups")?.includes('"notes"'));
      await page.reload();
      await page.waitForSelector('[data-testid="shell-frame"]');
      await page.waitForFunction(() => document.querySelectorAll('.pane-grid:not([hidden]) [data-testid="pane"]').length === 2);
      // A page's module may still be loading just after the reload; its fallback has no test id.
      await page.waitForFunction(() =>
        [...document.querySelectorAll('.pane-grid:not([hidden]) [data-testid="pane"] .pane__page:not([hidden]) > div')].every((e) =>
          e.getAttribute("data-testid"),
        ),
      );
      const pages = await page.$$eval('.pane-grid:not([hidden]) [data-testid="pane"] .pane__page:not([hidden]) > div', (els) =>
        els.map((e) => e.getAttribute("data-testid")),
      );
      assert.deepEqual(pages, ["page-calendar", "page-notes"]);
      assert.equal(await page.getAttribute('[data-testid="nav-notes"]', "aria-current"), "page");
    });
  });

  it("switches theme, palette and language from the settings", async () => {
    await withPage({ signedIn: true }, async (page) => {
      await page.waitForSelector('[data-testid="page-today"]');
      await page.click('[data-testid="nav-settings"]');
      await page.waitForSelector('[data-testid="settings-appearance"]');
      await page.click('[data-testid="settings-appearance"] [role="radio"]:has-text("Dark")');
      await page.click('[data-testid="colour-theme-ochre"]');
      await page.click('[data-testid="palette-steel"]');
      const classes = await page.evaluate(() => document.documentElement.className.split(" ").sort());
      assert.deepEqual(classes, ["dark", "palette-steel", "theme-ochre"]);
      const canvas = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--t-canvas").trim());
      assert.equal(canvas, "22 24 29");
      await shot(page, "settings-dark");
      await page.selectOption('[data-testid="language-select"]', "de");
      await page.waitForSelector('[data-testid="nav-tasks"] >> text=Aufgaben');
      await page.waitForSelector('[role="dialog"][aria-label="Einstellungen"]');
      await shot(page, "settings-german");
      await page.keyboard.press("Escape");
      await page.reload();
      await page.waitForSelector('[data-testid="nav-tasks"] >> text=Aufgaben');
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains("dark")), true);
      await shot(page, "shell-german-dark");
    });
  });
});

// The largest difference of any channel of any pixel.
function largestDifference(a, b) {
  let largest = 0;
  for (let y = 0; y < a.height; y += 1)
    for (let x = 0; x < a.width; x += 1) {
      const [p, q] = [a.pixel(x, y), b.pixel(x, y)];
      for (let channel = 0; channel < 3; channel += 1) largest = Math.max(largest, Math.abs(p[channel] - q[channel]));
    }
  return largest;
}

const STILL = "*, *::before, *::after { transition: none !important; animation: none !important; }";

describe("paper grain", () => {
  // The grain covers only the corner it shows in; the window must look as it does with
  // the grain laid over the whole window, fading out at 60% of its reach.
  const OVER_THE_WHOLE_WINDOW = `body::before { inset: 0 !important; width: auto !important; height: auto !important;
    background: radial-gradient(120% 80% at 0% 0%, rgb(var(--t-surface) / 0.5), transparent 60%) !important; }`;
  const NO_GRAIN = "body::before { display: none !important; }";
  const picture = async (page, css) => {
    const style = await page.addStyleTag({ content: css });
    const png = await page.screenshot({ caret: "hide", animations: "disabled" });
    await style.evaluate((element) => element.remove());
    return decodePng(png);
  };

  it("looks the same as a grain over the whole window, light and dark", async () => {
    await withPage({ signedIn: true }, async (page) => {
      await page.waitForSelector('[data-testid="page-today"]');
      await page.addStyleTag({ content: STILL });
      for (const dark of [false, true]) {
        await page.evaluate((on) => document.documentElement.classList.toggle("dark", on), dark);
        const cornered = await picture(page, "/* as built */");
        const whole = await picture(page, OVER_THE_WHOLE_WINDOW);
        const without = await picture(page, NO_GRAIN);
        const label = dark ? "dark" : "light";
        assert.ok(largestDifference(cornered, whole) <= 1, `${label}: ${largestDifference(cornered, whole)}`);
        assert.ok(largestDifference(cornered, without) > 2, `${label}: the grain is not seen`);
      }
    });
  });
});

describe("pane shadow", () => {
  // The panes' soft shadow is cast by bands around each pane; the window must look as
  // it does with the whole shadow cast by the pane itself.
  const SHADOW_ON_THE_PANE = `
    .pane-rim { display: none !important; }
    .pane { box-shadow: var(--shadow-soft), inset 0 0 0 1px rgb(var(--t-line) / 0.6) !important; }
    .pane.is-focused { box-shadow: var(--shadow-soft), inset 0 0 0 1.5px rgb(var(--t-accent) / 0.45) !important; }`;
  const NO_RIM = ".pane-rim { display: none !important; }";

  // The pane grid and the shadow reaching out of it: 4px above, 12px to the sides and
  // 20px below.
  const picture = async (page, css) => {
    const style = await page.addStyleTag({ content: css });
    const grid = await page.locator(".pane-grid:not([hidden])").boundingBox();
    const clip = { x: grid.x - 16, y: grid.y - 8, width: grid.width + 32, height: grid.height + 32 };
    const png = await page.screenshot({ caret: "hide", animations: "disabled", clip });
    await style.evaluate((element) => element.remove());
    return decodePng(png);
  };

  it("looks the same as the shadow cast by the pane, around a single and a focused split pane, light and dark", async () => {
    await withPage({ signedIn: true }, async (page) => {
      await page.waitForSelector('[data-testid="pane"]');
      await page.addStyleTag({ content: STILL });
      for (const split of [false, true]) {
        if (split) {
          await page.keyboard.press("Control+Backslash");
          await page.waitForFunction(() => document.querySelectorAll('[data-testid="pane"]:not([hidden])').length === 2);
        }
        for (const dark of [false, true]) {
          await page.evaluate((on) => document.documentElement.classList.toggle("dark", on), dark);
          const banded = await picture(page, "/* as built */");
          const onThePane = await picture(page, SHADOW_ON_THE_PANE);
          const without = await picture(page, NO_RIM);
          const label = `${split ? "split" : "single"} pane, ${dark ? "dark" : "light"}`;
          // Only the rounding of the two shadows' blending order may differ.
          assert.ok(largestDifference(banded, onThePane) <= 2, `${label}: ${largestDifference(banded, onThePane)}`);
          assert.ok(largestDifference(banded, without) > 2, `${label}: the shadow is not seen`);
        }
      }
    });
  });
});

describe("account settings", () => {
  it("shows the account, guards deletion and signs out to the gate", async () => {
    await withPage({ signedIn: true }, async (page) => {
      await page.waitForSelector('[data-testid="page-today"]');
      await page.click('[data-testid="nav-settings"]');
      await page.click('[data-testid="settings-nav-account"]');
      await page.waitForSelector('[data-testid="settings-account"] >> text=ada@example.test');
      await page.click('[data-testid="settings-account"] button:has-text("Delete")');
      const deleteButton = page.locator('button:has-text("Delete my account")');
      await page.fill('.danger-panel input[type="password"]', "secret");
      await page.fill('.danger-panel input[type="text"]', "ada@example.tes");
      assert.equal(await deleteButton.isDisabled(), true);
      await page.fill('.danger-panel input[type="text"]', " ADA@example.test ");
      assert.equal(await deleteButton.isDisabled(), false);
      await shot(page, "settings-account");
      await page.click('[data-testid="settings-account"] button:has-text("Sign out")');
      await page.waitForSelector('[data-testid="sign-in-gate"]');
      assert.equal((await calls(page, "backend_auth_clear")).length, 1);
      assert.equal(await page.$('[role="dialog"]'), null);
    });
  });
});

describe("overlay windows", () => {
  for (const [hash, testId] of [
    ["#/quick", "root-QuickApp"],
    ["#/notification", "root-QuickNotificationApp"],
    ["#/shield", "root-ShieldApp"],
  ]) {
    it(`${hash} mounts its own transparent root`, async () => {
      await withPage({ hash, label: hash.slice(2) }, async (page) => {
        await page.waitForSelector(`[data-testid="${testId}"]`, { state: "attached" });
        const look = await page.evaluate(() => ({
          quickRoot: document.documentElement.classList.contains("quick-root"),
          dark: document.documentElement.classList.contains("dark"),
          background: getComputedStyle(document.body).backgroundColor,
        }));
        assert.equal(look.quickRoot, true);
        assert.equal(look.background, "rgba(0, 0, 0, 0)");
        assert.equal(look.dark, hash === "#/shield");
        assert.equal(await page.$('[data-testid="zintra-root"]'), null);
      });
    });
  }
});
