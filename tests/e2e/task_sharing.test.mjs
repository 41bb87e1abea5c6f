// Sharing a task in the real window: the owner invites another account from the
// task panel's menu, and that account accepts the invitation in its notification
// centre. Pictures of the share dialog in light and dark go to ZINTRA_SHOTS.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import { click, isPresent, KEYS, pressKeys, testId, textOf, typeInto, waitForSessionState } from "./page.mjs";
import { PASSWORD, signInFromGate, startSignedIn } from "./rig.mjs";
import { closeSettings, openSettingsSection } from "./settings.mjs";
import { clickText, picture, setTheme, settle } from "./screens.mjs";
import { byTitle, openTasksPage } from "./tasks.mjs";

const ADA = { email: "ada-shares@example.com", password: PASSWORD, displayName: "Ada" };
const BOB = { email: "bob-shares@example.com", password: PASSWORD, displayName: "Bob" };
const TITLE = "Plan the garden party";

const participants = (session) =>
  session.execute(
    `return [...document.querySelectorAll('${testId("share-participant")}')].map((row) => row.querySelector('.share-person__email').textContent + ' ' + row.querySelector('.share-status').textContent);`,
  );

async function openShareDialog(session) {
  await click(session, `${testId("task-panel")} [aria-label="More options"]`);
  await clickText(session, '.context-menu [role="menuitem"]', "Share…");
  await waitFor("the share dialog", () => isPresent(session, testId("share-dialog")));
}

async function openPanel(session) {
  await clickText(session, `${testId("task-row")} .task-row__main`, TITLE);
  await waitFor("the task panel", () => isPresent(session, testId("task-panel")));
}

async function closePanel(session) {
  await pressKeys(session, KEYS.escape);
  await waitFor("the panel to close", async () => !(await isPresent(session, testId("task-panel"))));
}

async function closeShareDialog(session) {
  await click(session, testId("share-done"));
  await waitFor("the share dialog to close", async () => !(await isPresent(session, testId("share-dialog"))));
}

describe("sharing a task with another account", () => {
  let rig;
  let session;

  before(async () => {
    ({ rig, session } = await startSignedIn([ADA, BOB]));
  });

  after(async () => {
    await rig?.stop();
  });

  it("invites the other account from the task panel's menu", async () => {
    await openTasksPage(session);
    await click(session, testId("tasks-new"));
    await typeInto(session, testId("task-title"), TITLE);
    await click(session, testId("composer-add"));
    const task = await waitFor("the task to be saved", () => byTitle(session, TITLE));
    await openPanel(session);

    await openShareDialog(session);
    assert.equal(await textOf(session, testId("share-access-line")), "Only you have access");
    assert.equal(await textOf(session, ".share-dialog__title"), TITLE);
    await typeInto(session, testId("share-email"), BOB.email);
    await click(session, testId("share-invite"));
    await waitFor("Bob in the list", async () => (await participants(session)).length === 1);
    assert.deepEqual(await participants(session), [`${BOB.email} Pending`]);
    assert.equal(await textOf(session, testId("share-access-line")), "2 people have access");
    const shares = (await session.invoke("shares_list", { collection: null })).value;
    assert.deepEqual(
      shares.map((share) => [share.collection, share.objectId, share.recipient.email, share.status]),
      [["tasks", task.id, BOB.email, "pending"]],
    );
    await settle(session, testId("share-dialog"));
    await picture(rig, "share-dialog-light");
    await closeShareDialog(session);

    // Opened again in the dark, the person shared with before is offered as a recent chip.
    await closePanel(session);
    await setTheme(session, true);
    await openPanel(session);
    await openShareDialog(session);
    await waitFor("the recent person", async () => (await textOf(session, ".share-dialog__recent")) !== null);
    assert.equal(
      await session.execute("return document.querySelector('.share-chip').getAttribute('aria-label');"),
      `Share with ${BOB.email}`,
    );
    await settle(session, testId("share-dialog"));
    await picture(rig, "share-dialog-dark");
    await closeShareDialog(session);
    await click(session, `${testId("task-panel")} [aria-label="More options"]`);
    await clickText(session, '.context-menu [role="menuitem"]', "Move to folder…");
    await waitFor("the move dialog", () => isPresent(session, testId("move-dialog")));
    await click(session, testId("move-new-folder"));
    await typeInto(session, testId("move-new-name"), "Garden");
    await settle(session, testId("move-dialog"));
    await picture(rig, "move-dialog-dark");
    await click(session, testId("move-here"));
    await waitFor("the move dialog to close", async () => !(await isPresent(session, testId("move-dialog"))));
    await closePanel(session);
    await setTheme(session, false);
  });

  it("lets the other account accept the invitation in its notification centre", async () => {
    await openSettingsSection(session, "account");
    await click(session, `${testId("settings-account")} .account-row__head button`);
    await waitForSessionState(session, "signed-out");
    await signInFromGate(session, BOB);
    await waitForSessionState(session, "signed-in");
    if (await isPresent(session, ".settings-dialog")) await closeSettings(session);

    await waitFor("the unread badge", async () => (await textOf(session, testId("notification-badge"))) === "1");
    await click(session, testId("notification-bell"));
    await waitFor("the invitation's answers", () => isPresent(session, testId("notification-accept")));
    assert.equal(await textOf(session, ".notification-row__eyebrow"), "Shared task");
    await picture(rig, "share-invitation-light");
    await click(session, testId("notification-accept"));
    await waitFor("the answers to go", async () => !(await isPresent(session, testId("notification-accept"))));
    const [share] = (await session.invoke("shares_list", { collection: null })).value;
    assert.equal(share.status, "accepted");
    await waitFor("the invitation to be read", async () => (await session.invoke("notifications_list")).value[0]?.read === true);
  });
});
