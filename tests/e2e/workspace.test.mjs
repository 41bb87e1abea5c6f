// The signed-in workspace of the real program: pages, tabs and panes, their layout
// across a restart, and the look and language.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import { click, isPresent, KEYS, pressKeys, rightClick, testId, waitForSessionState, waitForVisiblePages } from "./page.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { closeSettings, openSettingsSection } from "./settings.mjs";

const count = (session, selector) => session.execute("return document.querySelectorAll(arguments[0]).length;", [selector]);

/** What the strip and the grid show: slots, panes of the shown group, pages on screen. */
async function layoutSummary(session) {
  return session.execute(`
    const count = (selector) => document.querySelectorAll(selector).length;
    const shown = document.querySelector('[data-testid="page-slot"].is-shown, [data-testid="group-slot"].is-shown');
    return {
      slots: count('[data-testid="page-slot"], [data-testid="group-slot"]'),
      shownSlot: shown ? [...shown.parentElement.children].indexOf(shown) : -1,
      panes: [...document.querySelectorAll('[data-testid="pane"]')].filter((p) => p.getClientRects().length > 0).length,
    };`);
}

/** The workspace as last stored by the shell. */
function storedWorkspace(session) {
  return session.execute("return JSON.parse(localStorage.getItem('zintra.tabGroups') || 'null');");
}

const navLabel = (session, page) =>
  session.execute("return document.querySelector(arguments[0]).getAttribute('aria-label');", [testId(`nav-${page}`)]);

describe("workspace", () => {
  let rig;
  let session;

  before(async () => {
    ({ rig, session } = await startSignedIn([{ email: "lin@example.com", password: PASSWORD, displayName: "Lin" }]));
  });

  after(async () => {
    await rig?.stop();
  });

  it("opens on the Today page in a single slot", async () => {
    await waitForVisiblePages(session, ["today"]);
    assert.deepEqual(await layoutSummary(session), { slots: 1, shownSlot: 0, panes: 1 });
  });

  it("navigates between pages from the sidebar, with back and forward", async () => {
    await click(session, testId("nav-tasks"));
    await waitForVisiblePages(session, ["tasks"]);
    await click(session, testId("nav-notes"));
    await waitForVisiblePages(session, ["notes"]);
    await click(session, testId("nav-back"));
    await waitForVisiblePages(session, ["tasks"]);
    await click(session, testId("nav-forward"));
    await waitForVisiblePages(session, ["notes"]);
  });

  it("opens new pages as slots and switches between them", async () => {
    await click(session, testId("new-page"));
    await waitForVisiblePages(session, ["today"]);
    await click(session, testId("nav-calendar"));
    await waitForVisiblePages(session, ["calendar"]);
    assert.equal(await count(session, testId("page-slot")), 2);

    await click(session, `${testId("page-slot")}:first-child`);
    await waitForVisiblePages(session, ["notes"]);
    await click(session, `${testId("page-slot")}:nth-child(2)`);
    await waitForVisiblePages(session, ["calendar"]);
  });

  it("splits the shown page into panes from the layout picker", async () => {
    await click(session, testId("layout-glyph"));
    await click(session, testId("grid-2x1"));
    await waitForVisiblePages(session, ["calendar", "blank"]);
    assert.deepEqual(await layoutSummary(session), { slots: 2, shownSlot: 1, panes: 2 });
  });

  it("keeps the layout across a restart", async () => {
    const before = await layoutSummary(session);
    // The shell stores the workspace shortly after each change; wait until it has.
    await waitFor("the split layout to be stored", async () => {
      const stored = await storedWorkspace(session);
      return stored?.groups.length === 2 && stored.groups[1].layout.cols.length === 2;
    });
    session = await rig.restart();
    await waitForSessionState(session, "signed-in");
    await waitForVisiblePages(session, ["calendar", "blank"]);
    assert.deepEqual(await layoutSummary(session), before);
    await click(session, `${testId("page-slot")}:first-child`);
    await waitForVisiblePages(session, ["notes"]);
    // The history of the tab came back too.
    await click(session, testId("nav-back"));
    await waitForVisiblePages(session, ["tasks"]);
  });

  it("switches to the dark theme and back", async () => {
    const dark = () => session.execute("return document.documentElement.classList.contains('dark');");
    assert.equal(await dark(), false);
    await openSettingsSection(session, "ui");
    const themeOption = (n) => `${testId("settings-appearance")} [role="radiogroup"] [role="radio"]:nth-child(${n})`;
    await click(session, themeOption(2));
    await waitFor("the dark theme", dark);
    await click(session, themeOption(1));
    await waitFor("the light theme", async () => !(await dark()));
    await closeSettings(session);
  });

  it("switches the language, and keeps it across a restart", async () => {
    assert.equal(await navLabel(session, "tasks"), "Tasks");
    await openSettingsSection(session, "ui");
    await click(session, `${testId("language-select")} option[value="de"]`);
    await waitFor("the German sidebar", async () => (await navLabel(session, "tasks")) === "Aufgaben");
    await closeSettings(session);
    await waitFor("the language to be stored", () => session.execute("return localStorage.getItem('zintra.locale') === 'de';"));

    session = await rig.restart();
    await waitForSessionState(session, "signed-in");
    await waitFor(
      "the German sidebar after the restart",
      async () => (await isPresent(session, testId("nav-tasks"))) && (await navLabel(session, "tasks")) === "Aufgaben",
    );
    await openSettingsSection(session, "ui");
    await click(session, `${testId("language-select")} option[value="en"]`);
    await waitFor("the English sidebar", async () => (await navLabel(session, "tasks")) === "Tasks");
  });

  it("groups a page and moves between the tabs of the group", async () => {
    await closeSettings(session);
    // The first slot went back to Tasks before the restart above.
    await click(session, `${testId("page-slot")}:first-child`);
    await waitForVisiblePages(session, ["tasks"]);
    await rightClick(session, `${testId("page-slot")}:first-child`);
    await click(session, '.context-menu [role="menuitem"]:first-child');
    await waitFor("the page to become a group", () => isPresent(session, testId("group-slot")));
    await pressKeys(session, KEYS.escape);

    await click(session, `${testId("group-slot")} .group-tabs .strip-button`);
    await waitForVisiblePages(session, ["today"]);
    await click(session, testId("nav-hub"));
    await waitForVisiblePages(session, ["hub"]);
    assert.equal(await count(session, `${testId("group-slot")} ${testId("tab")}`), 2);

    await click(session, `${testId("group-slot")} ${testId("tab")}:first-child`);
    await waitForVisiblePages(session, ["tasks"]);
    await pressKeys(session, KEYS.control, KEYS.right);
    await waitForVisiblePages(session, ["hub"]);
    // Wraps around to the first tab.
    await pressKeys(session, KEYS.control, KEYS.right);
    await waitForVisiblePages(session, ["tasks"]);
  });
});
