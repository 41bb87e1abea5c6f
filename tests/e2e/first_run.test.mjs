// A new user's first run in the real window: the getting-started tour, walked with
// the keyboard, whose answers pin side-apps to the Hub and switch on start at login;
// then the Hub with those pins, a side-app pinned to the sidebar from a card's menu,
// and no tour again after a restart. Pictures of the tour and the Hub, light and dark.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import {
  click,
  focusedElement,
  isPresent,
  KEYS,
  pressKeys,
  testId,
  textOf,
  typeKeys,
  waitForSessionState,
  waitForVisiblePages,
} from "./page.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";

import { picture, setTheme, settle } from "./screens.mjs";

const ACCOUNT = {
  email: "first-run@example.com",
  password: PASSWORD,
  displayName: "Rosa",
};
const tourStep = (session) => session.execute(`return document.querySelector('${testId("tour")}')?.dataset.step ?? null;`);

async function pressNextUntil(session, step) {
  const before = await tourStep(session);
  await waitFor("the tour's button to have the focus", async () => (await focusedElement(session)) === "tour-next");
  await pressKeys(session, KEYS.enter);
  await waitFor(`the tour to move on from ${before} to ${step}`, async () => (await tourStep(session)) === step);
}

const pinnedCards = (session) =>
  session.execute(
    `return [...document.querySelectorAll('${testId("hub-pinned")} .hub-card')].map((card) => card.dataset.testid.slice("hub-app-".length));`,
  );

describe("a new user's first run", () => {
  let rig;
  let session;

  before(async () => {
    ({ rig, session } = await startSignedIn([ACCOUNT], { firstRun: true }));
  });

  after(async () => {
    await rig?.stop();
  });

  it("opens the tour by name and walks it with the keyboard", async () => {
    await waitFor("the tour", async () => (await tourStep(session)) === "welcome");
    await waitFor("the welcome by name", async () => (await textOf(session, ".tour__title")) === "Welcome, Rosa.");
    await settle(session, ".tour");
    await picture(rig, "tour-welcome-light");

    await pressNextUntil(session, "work");
    await click(session, testId("tour-work-business"));
    // The footer holds the buttons; F6 leaves the choices for it, and Enter moves on.
    await pressKeys(session, KEYS.f6);
    await pressNextUntil(session, "watch");
    await click(session, testId("tour-watch-money"));
    await pressKeys(session, KEYS.f6);
    for (const stop of ["today", "tasks", "notes", "calendar", "companion", "folders", "layout", "hub", "suggestions"]) {
      await pressNextUntil(session, stop);
    }
    const offered = await session.execute(
      `return [...document.querySelectorAll('${testId("tour")} [data-testid^="tour-suggestion-"]')].map((row) => [row.dataset.testid.slice(16), row.querySelector("input").checked]);`,
    );
    assert.deepEqual(offered, [
      ["pin-finance", true],
      ["pin-checkins", true],
      ["pin-automations", true],
      ["launch-at-login", true],
    ]);
    await picture(rig, "tour-suggestions-light");
    // Back returns to the last stop and Next comes back with the ticks as they were.
    await pressKeys(session, KEYS.left);
    assert.equal(await focusedElement(session), "tour-back");
    await pressKeys(session, KEYS.enter);
    await waitFor("the last stop again", async () => (await tourStep(session)) === "hub");
    await pressNextUntil(session, "suggestions");
    await pressNextUntil(session, "done");
    assert.equal(await isPresent(session, testId("tour-failed")), false);

    const record = await session.execute("return JSON.parse(localStorage.getItem('zintra.onboarding'));");
    assert.deepEqual(record, {
      completedVersion: 1,
      answers: { workKind: "business", watch: ["money"] },
    });
    const autostart = await session.invoke("plugin:autostart|is_enabled");
    assert.deepEqual(autostart, { ok: true, value: true });

    await waitFor("the tour's button to have the focus", async () => (await focusedElement(session)) === "tour-next");
    await pressKeys(session, KEYS.enter);
    await waitFor("the tour to close", async () => !(await isPresent(session, testId("tour"))));
    await waitForVisiblePages(session, ["today"]);
  });

  it("shows the Hub with the pins the tour added, and pins a side-app to the sidebar from the keyboard", async () => {
    await click(session, testId("nav-hub"));
    await waitForVisiblePages(session, ["hub"]);
    assert.deepEqual(await pinnedCards(session), ["habits", "checkins", "finance", "automations"]);
    const others = await session.execute(
      `return [...document.querySelectorAll('${testId("hub-side-apps")} .hub-card')].map((card) => card.dataset.testid.slice("hub-app-".length));`,
    );
    assert.deepEqual(others, ["focus", "flashcards", "files", "terminals"]);
    assert.equal(await textOf(session, testId("hub-habits-glance")), "Nothing due today");
    await settle(session, ".hub-card");
    await picture(rig, "hub-light");

    // The menu key on a focused card opens its menu; "Pin to sidebar" adds it there.
    await session.execute(`document.querySelector('${testId("hub-app-finance")}').focus();`);
    await pressKeys(session, KEYS.shift, KEYS.f10);
    await waitFor("the card's menu", () => isPresent(session, ".context-menu"));
    assert.equal(await focusedElement(session), "Open");
    await pressKeys(session, KEYS.down);
    assert.equal(await focusedElement(session), "Pin to sidebar");
    await pressKeys(session, KEYS.enter);
    await waitFor("Finance in the sidebar", () => isPresent(session, testId("nav-finance")));

    // Searching by a card's glance.
    await click(session, `${testId("page-hub")} .search-input input`);
    await typeKeys(session, "shift");
    await waitFor("only Check-ins to match", async () => JSON.stringify(await pinnedCards(session)) === '["checkins"]');

    await click(session, `${testId("page-hub")} .search-input__clear`);
    await waitFor("every pin again", async () => (await pinnedCards(session)).length === 4);

    await setTheme(session, true);
    await settle(session, ".hub-card");
    await picture(rig, "hub-dark");
    await setTheme(session, false);
  });

  it("does not offer the tour again after a restart, and Settings brings it back", async () => {
    session = await rig.restart();
    await waitForSessionState(session, "signed-in");
    await waitFor("the workspace", () => isPresent(session, testId("shell-frame")));
    assert.equal(await isPresent(session, testId("tour")), false);
    await setTheme(session, true);
    await click(session, testId("nav-settings"));
    await click(session, testId("settings-nav-start"));
    await waitFor("what the tour was told", async () => (await textOf(session, testId("told-work"))) === "Running something");
    assert.equal(await textOf(session, testId("told-watch")), "Money");
    await click(session, testId("take-the-tour"));
    await waitFor("the tour again", async () => (await tourStep(session)) === "welcome");
    await settle(session, ".tour");
    await picture(rig, "tour-welcome-dark");
    await pressKeys(session, KEYS.escape);
    await waitFor("the tour to close", async () => !(await isPresent(session, testId("tour"))));
    await setTheme(session, false);
    const record = await session.execute("return JSON.parse(localStorage.getItem('zintra.onboarding'));");
    assert.equal(record.answers.workKind, "business");
  });
});
