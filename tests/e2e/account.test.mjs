// Signing in and out of the real program against the fake backend, and the session
// surviving a restart.
import assert from "node:assert/strict";
import { mkdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import { click, isPresent, sessionState as sessionStateNow, testId, textOf, typeInto, waitForSessionState } from "./page.mjs";
import { PASSWORD, signInFromGate, startRig, startSignedIn } from "./rig.mjs";
import { openSettingsSection } from "./settings.mjs";
import { byTitle, openTasksPage } from "./tasks.mjs";

async function signOutFromSettings(session) {
  await openSettingsSection(session, "account");
  await click(session, `${testId("settings-account")} .account-row__head button`);
  await waitForSessionState(session, "signed-out");
}

async function nativeSession(session) {
  const status = await session.invoke("backend_status");
  assert.equal(status.ok, true, JSON.stringify(status));
  return status.value;
}

describe("account", () => {
  let rig;
  let session;

  before(async () => {
    rig = await startRig([{ email: "ada@example.com", password: PASSWORD, displayName: "Ada" }]);
    session = await rig.start();
  });

  after(async () => {
    await rig?.stop();
  });

  it("starts signed out on the sign-in screen", async () => {
    await waitForSessionState(session, "signed-out");
    assert.equal(await isPresent(session, testId("sign-in-gate")), true);
    assert.equal(await isPresent(session, testId("shell-frame")), false);
    assert.deepEqual(await nativeSession(session), { baseUrl: rig.backendUrl, signedIn: false, userId: null });
  });

  it("runs no animation while it waits on the sign-in screen, so an idle window costs nothing", async () => {
    await waitFor("every animation to stop", () =>
      session.execute("return document.getAnimations().filter((a) => a.playState === 'running').length === 0;"),
    );
  });

  it("registers from the sign-in screen and shows the workspace", async () => {
    await signInFromGate(session, {
      register: true,
      displayName: "Grace",
      email: "grace@example.com",
      password: PASSWORD,
    });
    await waitForSessionState(session, "signed-in");
    assert.equal(await isPresent(session, testId("shell-frame")), true);
    await waitFor("the account in the sidebar", async () => (await textOf(session, testId("sidebar-account")))?.includes("Grace"));
    const me = await session.invoke("backend_me");
    assert.equal(me.ok, true, JSON.stringify(me));
    assert.equal(me.value.user.email, "grace@example.com");
    // Without a Secret Service the session lives in the file store, readable only by the user.
    const stored = statSync(join(rig.home.home, "data", "com.zintra.app", "credentials.json"));
    assert.equal(stored.mode & 0o777, 0o600);
  });

  it("saves an account export into the user's Downloads folder", async () => {
    const downloads = join(rig.home.home, "Downloads");
    mkdirSync(downloads);
    const exported = await session.invoke("backend_auth_export_account");
    assert.equal(exported.ok, true, JSON.stringify(exported));
    assert.match(exported.value, new RegExp(`^${downloads}/zintra-export-\\d{4}-\\d{2}-\\d{2}\\.json$`));
  });

  it("keeps the session across a restart", async () => {
    session = await rig.restart();
    await waitForSessionState(session, "signed-in");
    await waitFor("the account in the sidebar", async () => (await textOf(session, testId("sidebar-account")))?.includes("Grace"));
  });

  it("returns to the sign-in screen on sign-out, with the e-mail remembered", async () => {
    await signOutFromSettings(session);
    assert.equal(await isPresent(session, testId("sign-in-gate")), true);
    assert.equal((await nativeSession(session)).signedIn, false);
    const email = await session.execute(`return document.querySelector('${testId("sign-in-email")}').value;`);
    assert.equal(email, "grace@example.com");
  });

  it("shows why a sign-in was refused, then signs in with the right password", async () => {
    await signInFromGate(session, { email: "ada@example.com", password: "not the password" });
    await waitFor("the sign-in error", async () =>
      (await textOf(session, testId("sign-in-error")))?.includes("Those credentials were not accepted. Check the email and password."),
    );
    assert.equal(await sessionStateNow(session), "signed-out");
    await signInFromGate(session, { email: "ada@example.com", password: PASSWORD });
    await waitForSessionState(session, "signed-in");
    await waitFor("the account in the sidebar", async () => (await textOf(session, testId("sidebar-account")))?.includes("Ada"));
  });

  it("forgets a sign-in without Remember me at the next start, and ends the native session", async () => {
    await signOutFromSettings(session);
    await signInFromGate(session, { email: "ada@example.com", password: PASSWORD, remember: false });
    await waitForSessionState(session, "signed-in");
    session = await rig.restart();
    await waitForSessionState(session, "signed-out");
    await waitFor("the native session to end", async () => (await nativeSession(session)).signedIn === false);
  });
});

describe("account without the backend", () => {
  const OFFLINE = "Zintra can't reach its server. Check your connection and try again.";
  let rig;
  let session;

  before(async () => {
    ({ rig, session } = await startSignedIn([{ email: "kay@example.com", password: PASSWORD, displayName: "Kay" }]));
    await waitFor("the account in the sidebar", async () => (await textOf(session, testId("sidebar-account")))?.includes("Kay"));
  });

  after(async () => {
    await rig?.stop();
  });

  it("keeps the account's name in the sidebar and says the app is offline", async () => {
    await rig.stopBackend();
    session = await rig.restart();
    await waitForSessionState(session, "signed-in");
    await waitFor("the sidebar to say offline", async () => {
      const text = await textOf(session, testId("sidebar-account"));
      return text?.includes("Kay") && text.includes("Offline");
    });
  });

  it("says above every page that it is offline, and that a task added meanwhile waits to sync", async () => {
    const syncState = () => textOf(session, testId("sync-state"));
    await waitFor("the title bar to say offline", async () => (await syncState()) === "Offline");
    await openTasksPage(session);
    await click(session, testId("tasks-new"));
    await typeInto(session, testId("task-title"), "Buy stamps");
    await click(session, testId("composer-add"));
    await waitFor("the task to be kept here", () => byTitle(session, "Buy stamps"));
    await waitFor("the title bar to say the change waits", async () => (await syncState()) === "Offline · changes waiting to sync");
  });

  it("shows the offline text in account settings and at sign-in", async () => {
    await openSettingsSection(session, "account");
    await waitFor("the account settings to say offline", async () =>
      (await textOf(session, testId("settings-account")))?.includes(OFFLINE),
    );
    await click(session, `${testId("settings-account")} .account-row__head button`);
    await waitForSessionState(session, "signed-out");
    await signInFromGate(session, { email: "kay@example.com", password: PASSWORD });
    await waitFor(
      "the offline text at sign-in",
      async () => (await textOf(session, testId("sign-in-error"))) === `Could not log in. ${OFFLINE}`,
    );
    assert.equal(await sessionStateNow(session), "signed-out");
  });
});
