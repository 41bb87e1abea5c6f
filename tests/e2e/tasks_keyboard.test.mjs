// The Tasks page in the real window with the keys alone: F6 between regions,
// arrows within them, Tab between text fields, Enter to act and Escape to
// close; and the time bar of the "when" chip dragged with the mouse.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import {
  click,
  dragBy,
  focusedElement,
  focusedIs,
  focusInside,
  isPresent,
  KEYS,
  listed,
  pressKeys,
  pressUntil,
  testId,
  textOf,
  typeInto,
  typeKeys,
  waitForVisiblePages,
} from "./page.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { clickText, picture } from "./screens.mjs";
import { byTitle, openTasksPage } from "./tasks.mjs";

const ACCOUNT = { email: "keys@example.com", password: PASSWORD, displayName: "Keys" };
const OTHER = { email: "other-keys@example.com", password: PASSWORD, displayName: "Other" };

describe("the tasks page by keyboard", () => {
  let rig;
  let session;

  before(async () => {
    ({ rig, session } = await startSignedIn([ACCOUNT, OTHER]));
  });

  after(async () => {
    await rig?.stop();
  });

  it("reaches the page from the sidebar and files a task from the composer", async () => {
    await pressUntil(session, KEYS.f6, "a sidebar entry", async () => (await focusedElement(session))?.startsWith("nav-") ?? false);
    await pressUntil(session, KEYS.down, "the Tasks entry", focusedIs(session, "nav-tasks"));
    await pressKeys(session, KEYS.enter);
    await waitForVisiblePages(session, ["tasks"]);
    await pressKeys(session, KEYS.control, "n");
    await waitFor("the composer's title field", focusedIs(session, "task-title"));
    await typeKeys(session, "Write the quarterly report");
    await pressKeys(session, KEYS.enter);
    await waitFor("the composer to close", async () => !(await isPresent(session, testId("task-composer"))));
    // Without the assistant, the effort is read from the title's words.
    const task = await waitFor("the inferred effort", async () => {
      const saved = await byTitle(session, "Write the quarterly report");
      return saved?.energyLevel === "high" ? saved : null;
    });
    assert.equal(task.status, "todo");
  });

  it("opens the task from its row, renames it, and shares it through the panel's menu", async () => {
    await pressUntil(session, KEYS.f6, "the rows", () => focusInside(session, testId("tasks-body")));
    assert.equal(await focusedElement(session), "task-check");
    await pressKeys(session, KEYS.right);
    await pressKeys(session, KEYS.enter);
    await waitFor("the panel to take the focus", () => focusInside(session, testId("task-panel")));

    // Tab walks the text fields: the title first.
    await pressUntil(session, KEYS.tab, "the title field", focusedIs(session, "task-title"), 3);
    await pressKeys(session, KEYS.control, "a");
    await typeKeys(session, "Call the bank");
    await pressKeys(session, KEYS.enter);
    await waitFor("the new title and its effort", async () => (await byTitle(session, "Call the bank"))?.energyLevel === "low");

    await pressUntil(session, KEYS.f6, "More options", focusedIs(session, "More options"));
    await pressKeys(session, KEYS.enter);
    await waitFor("the menu on its first item", async () => (await focusedElement(session)) === "Share…");
    await pressKeys(session, KEYS.end);
    assert.equal(await focusedElement(session), "Delete task");
    await pressKeys(session, KEYS.home);
    await pressKeys(session, KEYS.enter);
    await waitFor("the share dialog's address field", focusedIs(session, "share-email"));
    await typeKeys(session, OTHER.email);
    await pressKeys(session, KEYS.enter);
    await waitFor("the invited person", () => isPresent(session, testId("share-participant")));
    // In the people list the arrows reach the person's access menu.
    await pressUntil(session, KEYS.f6, "the access menu", focusedIs(session, "share-role"));
    await pressKeys(session, KEYS.enter);
    await waitFor("the access menu to open", () => focusInside(session, testId("share-role-menu")));
    await pressKeys(session, KEYS.down);
    await pressKeys(session, KEYS.enter);
    await waitFor("the person to be a viewer", async () => (await textOf(session, testId("share-role")))?.includes("Can view"));
    const [share] = (await session.invoke("shares_list", { collection: null })).value;
    assert.equal(share.role, "viewer");
    await pressKeys(session, KEYS.escape);
    await waitFor("the share dialog to close", async () => !(await isPresent(session, testId("share-dialog"))));
    assert.equal(await focusedElement(session), "More options");

    // Filed into a new project from the same menu.
    await pressKeys(session, KEYS.enter);
    await waitFor("the menu on its first item", async () => (await focusedElement(session)) === "Share…");
    await pressKeys(session, KEYS.down);
    assert.equal(await focusedElement(session), "Move to folder…");
    await pressKeys(session, KEYS.enter);
    await waitFor("the move dialog on the current choice", () => focusInside(session, testId("move-dialog")));
    await pressUntil(session, KEYS.f6, "New folder", focusedIs(session, "move-new-folder"), 4);
    await pressKeys(session, KEYS.enter);
    await waitFor("the project name field", focusedIs(session, "move-new-name"));
    await typeKeys(session, "Errands");
    await picture(rig, "move-dialog-light");
    await pressKeys(session, KEYS.enter);
    await waitFor("the move dialog to close", async () => !(await isPresent(session, testId("move-dialog"))));
    const task = await byTitle(session, "Call the bank");
    const folder = await waitFor("the new project", async () => (await listed(session, "folders_list")).find((f) => f.name === "Errands"));
    await waitFor("the membership", async () =>
      (await listed(session, "folder_items_list")).some((m) => m.id === `fi:${folder.id}:task:${task.id}` && m.section === "task"),
    );
    assert.equal(await focusedElement(session), "More options");
  });

  it("opens a chip's popover from the chip row and leaves panel and popover with Escape", async () => {
    await pressUntil(session, KEYS.f6, "the chip row", () => focusInside(session, ".task-form__chips"));
    await pressUntil(session, KEYS.right, "the effort chip", focusedIs(session, "chip-effort"), 8);
    await pressKeys(session, KEYS.enter);
    await waitFor("the effort popover to take the focus", () => focusInside(session, testId("chip-effort-popover")));
    await pressUntil(session, KEYS.up, "High energy", focusedIs(session, "High energy"), 3);
    await pressKeys(session, KEYS.enter);
    await waitFor("the high effort", async () => (await byTitle(session, "Call the bank"))?.energyLevel === "high");
    await waitFor("the popover to close", async () => !(await isPresent(session, testId("chip-effort-popover"))));
    assert.equal(await focusedElement(session), "chip-effort");
    await pressKeys(session, KEYS.escape);
    await waitFor("the panel to close", async () => !(await isPresent(session, testId("task-panel"))));
    assert.equal(await focusInside(session, testId("tasks-body")), true);
  });

  it("deletes the task from its row's menu and the confirmation", async () => {
    await pressKeys(session, KEYS.shift, KEYS.f10);
    await waitFor("the row's menu", () => focusInside(session, ".context-menu"));
    await pressKeys(session, KEYS.end);
    assert.equal(await focusedElement(session), "Delete task");
    await pressKeys(session, KEYS.enter);
    await waitFor("the delete question", focusedIs(session, "confirm-cancel"));
    await pressUntil(session, KEYS.right, "the delete button", focusedIs(session, "confirm-accept"), 3);
    await pressKeys(session, KEYS.enter);
    await waitFor("the task to be deleted", async () => (await byTitle(session, "Call the bank")) === undefined);
  });

  it("moves the block on the time bar by dragging it, and lengthens it by its edge", async () => {
    await openTasksPage(session);
    await click(session, testId("tasks-new"));
    await typeInto(session, testId("task-title"), "Paint the fence");
    await click(session, testId("chip-when"));
    await clickText(session, `${testId("chip-when-popover")} .when-picker__shortcuts button`, "Today");
    await clickText(session, `${testId("chip-when-popover")} [role="radio"]`, "Time");
    const width = await session.execute(`return document.querySelector('${testId("when-bar")}').getBoundingClientRect().width;`);
    const hour = width / 18;
    // 09:00 for an hour; two hours later, then two hours longer.
    await dragBy(session, testId("when-block"), 2 * hour);
    await waitFor("the block to move", async () => (await textOf(session, testId("chip-when")))?.includes("11:00 → 12:00"));
    const edge = await session.execute(
      `const r = document.querySelector('${testId("when-block-edge")}').getBoundingClientRect(); return r.width;`,
    );
    assert.ok(edge > 0);
    await dragBy(session, testId("when-block-edge"), 2 * hour);
    await waitFor("the block to grow", async () => (await textOf(session, testId("chip-when")))?.includes("11:00 → 14:00"));
    await pressKeys(session, KEYS.escape);
    await click(session, testId("composer-add"));
    const task = await waitFor("the task to be saved", () => byTitle(session, "Paint the fence"));
    assert.match(task.scheduledStart, /T11:00$/);
    assert.equal(task.estimatedMinutes, 180);
  });
});
