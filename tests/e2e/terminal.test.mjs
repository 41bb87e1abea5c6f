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
import { clickText, picture, setTheme } from "./screens.mjs";

const ACCOUNT = {
  email: "terminal@example.com",
  password: PASSWORD,
  displayName: "Terminal",
};

// The first pane in the grid: querySelector takes the first match.
const FIRST = testId("terminal-view");

const screenText = (session, pane = FIRST) =>
  session.execute(`const rows = document.querySelector('${pane} .xterm-rows');
    return rows ? [...rows.children].map((row) => row.textContent).join("\\n") : "";`);

/** Types into the terminal as the keyboard would, once it has the focus. */
async function typeIntoTerminal(session, text, pane = FIRST) {
  await click(session, pane);
  await typeKeys(session, text);
}

/** The rows and columns the shell's terminal has, as `stty` reports them on the screen. */
async function ttySize(session, marker) {
  await typeIntoTerminal(
    session,
    `stty size | sed 's/^/${marker}:/; s/ /x/'${KEYS.enter}`,
  );
  const found = await waitFor(`the size ${marker} on the screen`, async () =>
    (await screenText(session)).match(new RegExp(`${marker}:(\\d+)x(\\d+)`)),
  );
  return { rows: Number(found[1]), cols: Number(found[2]) };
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
    await clickText(session, "button", "Open a terminal");
    await waitFor(
      "the shell's prompt",
      async () => (await screenText(session)).trim().length > 0,
    );
    await typeIntoTerminal(session, `echo "answer:$((6 * 7))"${KEYS.enter}`);
    await waitFor("the answer on the terminal's screen", async () =>
      (await screenText(session)).includes("answer:42"),
    );
  });

  it("keeps a full-screen program drawn to the size of its pane when a second pane narrows it", async () => {
    const wide = await ttySize(session, "wide");
    assert.ok(
      wide.rows > 5 && wide.cols > 40,
      `the pty is ${wide.rows} rows by ${wide.cols} columns`,
    );
    await typeIntoTerminal(session, `seq 1 5000 | less${KEYS.enter}`);
    const lastRow = async () =>
      (await screenText(session)).split("\n")[wide.rows - 1]?.trim() ?? "";
    await waitFor("less showing its prompt on the last row", async () =>
      (await lastRow()).startsWith(":"),
    );

    await clickText(session, "button", "New terminal");
    await waitFor("the second pane's shell", () =>
      session.execute(
        `return document.querySelectorAll('${testId("terminal-view")} .xterm-rows').length === 2;`,
      ),
    );
    await waitFor("less still showing its prompt on the last row", async () =>
      (await lastRow()).startsWith(":"),
    );
    await typeIntoTerminal(session, "q");
    const narrow = await ttySize(session, "narrow");
    assert.equal(narrow.rows, wide.rows);
    assert.ok(
      narrow.cols < wide.cols * 0.6,
      `${narrow.cols} columns after the split, ${wide.cols} before`,
    );
    await picture(rig, "terminals-split-light");
    await setTheme(session, true);
    await picture(rig, "terminals-split-dark");
  });
});
