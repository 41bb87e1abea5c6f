// The focus page in the real window: a block started from it runs the native
// session and is logged when it ends; each tab is kept as a picture.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import { click, isPresent, listed, testId, waitForVisiblePages } from "./page.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { clickText, picture, settle } from "./screens.mjs";

const ACCOUNT = {
  email: "focuspage@example.com",
  password: PASSWORD,
  displayName: "Focus page",
};

describe("the focus page in the real window", () => {
  let rig;
  let session;

  const call = async (command, args = {}) => {
    const reply = await session.invoke(command, args);
    assert.equal(reply.ok, true, `${command}: ${reply.value}`);
    return reply.value;
  };

  before(async () => {
    ({ rig, session } = await startSignedIn([ACCOUNT]));
    await clickText(session, ".pane-hint button", "Dismiss");
    await click(session, testId("nav-hub"));
    await click(session, testId("hub-app-focus"));
    await waitForVisiblePages(session, ["focus"]);
    await waitFor(
      "the page's own figures",
      async () => (await isPresent(session, testId("page-focus"))) && !(await isPresent(session, testId("focus-sample"))),
    );
  });

  after(async () => {
    await rig?.stop();
  });

  it("starts a block with the chosen intention, and logs it when it ends", async () => {
    await settle(session, testId("page-focus"));
    await picture(rig, "focus-now-light");
    await session.execute(
      `const input = document.querySelector(arguments[0]);
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, "Write the report");
       input.dispatchEvent(new Event("input", { bubbles: true }));`,
      [testId("focus-intent")],
    );
    await clickText(session, `${testId("focus-now")} [role="radio"]`, "25 min");
    await click(session, testId("focus-start"));
    await waitFor("the session view", () => isPresent(session, testId("focus-session")));
    const state = await waitFor("the native session", async () => {
      const current = await call("focus_get_state");
      return current.active ? current : null;
    });
    assert.equal(state.sessionLabel, "Write the report");
    assert.equal(state.durationMinutes, 25);
    await picture(rig, "focus-session-light");

    await click(session, testId("focus-end"));
    await waitFor("the tabs again", () => isPresent(session, testId("focus-now")));
    assert.equal((await call("focus_get_state")).active, false);
    const [logged] = await waitFor("the logged block", async () => {
      const sessions = await listed(session, "focus_list_sessions");
      return sessions.length ? sessions : null;
    });
    assert.equal(logged.intent, "Write the report");
    assert.equal(logged.outcome, "abandoned");
  });

  it("shows the activity, insights and settings tabs", async () => {
    for (const [tab, id, shot] of [
      ["Activity", null, "focus-activity-light"],
      ["Insights", "focus-insights", "focus-insights-light"],
      ["Settings", "focus-settings", "focus-settings-light"],
    ]) {
      await clickText(session, `${testId("page-focus")} .pill-tabs__option`, tab);
      if (id) await waitFor(`the ${tab} tab`, () => isPresent(session, testId(id)));
      else await waitFor(`the ${tab} tab`, () => session.execute(`return document.body.textContent.includes("Distraction budget");`));
      await picture(rig, shot);
    }
  });
});
