// A terminal pane in the real window: the user's shell behind xterm.js, typed into
// with the keyboard, its output drawn on the page.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import {
  click,
  KEYS,
  testId,
  typeKeys,
  waitForSessionState,
  waitForVisiblePages,
} from "./page.mjs";
import { PASSWORD, signInFromGate, startRig } from "./rig.mjs";

const ACCOUNT = {
  email: "terminal@example.com",
  password: PASSWORD,
  displayName: "Terminal",
};

const screenText = (session) =>
  session.execute(`const rows = document.querySelector('${testId("terminal-view")} .xterm-rows');
    return rows ? [...rows.children].map((row) => row.textContent).join("\\n") : "";`);

/** Types into the terminal as the keyboard would, once it has the focus. */
async function typeIntoTerminal(session, text) {
  await click(session, testId("terminal-view"));
  await typeKeys(session, text);
}

describe("a terminal pane in the real window", () => {
  let rig;
  let session;

  before(async () => {
    rig = await startRig([ACCOUNT]);
    session = await rig.start();
    await signInFromGate(session, ACCOUNT);
    await waitForSessionState(session, "signed-in");
  });

  after(async () => {
    await rig?.stop();
  });

  it("runs what is typed in the shell and draws its output", async () => {
    // The shell hears navigation requests once its workspace is up.
    await waitForVisiblePages(session, ["today"]);
    await session.execute(
      `window.dispatchEvent(new CustomEvent("zintra:navigate", { detail: { page: "terminals" } }));`,
    );
    await waitForVisiblePages(session, ["terminals"]);
    await waitFor(
      "the shell's prompt",
      async () => (await screenText(session)).trim().length > 0,
    );
    await typeIntoTerminal(session, `echo "answer:$((6 * 7))"${KEYS.enter}`);
    await waitFor("the answer on the terminal's screen", async () =>
      (await screenText(session)).includes("answer:42"),
    );
  });

  it("gives the program inside the size of the pane on the page", async () => {
    await typeIntoTerminal(session, `stty size | tr ' ' x${KEYS.enter}`);
    const size = await waitFor("the size on the screen", async () =>
      (await screenText(session)).match(/(\d+)x(\d+)/),
    );
    const [rows, cols] = [Number(size[1]), Number(size[2])];
    assert.ok(
      rows > 5 && cols > 20,
      `the pty is ${rows} rows by ${cols} columns`,
    );
  });
});
