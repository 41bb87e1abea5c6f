// Terminal panes in the real window: the user's shell behind xterm.js, typed into
// with the keyboard, its output drawn on the page; the panes renamed, resized, moved,
// saved as a layout and loaded again, and a finished command marking the tab.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import {
  boxOf,
  click,
  dragBy,
  find,
  isPresent,
  KEYS,
  pressKeys,
  rightClick,
  testId,
  textOf,
  typeKeys,
  waitForVisiblePages,
} from "./page.mjs";
import { processOf, processTree } from "./processes.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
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
  await typeIntoTerminal(session, `stty size | sed 's/^/${marker}:/; s/ /x/'${KEYS.enter}`);
  const found = await waitFor(`the size ${marker} on the screen`, async () =>
    (await screenText(session)).match(new RegExp(`${marker}:(\\d+)x(\\d+)`)),
  );
  return { rows: Number(found[1]), cols: Number(found[2]) };
}

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

/** Mouse steps for the left button, starting on the middle of `selector`'s first element. */
async function mouse(session, selector, steps) {
  const element = await waitFor(`${selector} to appear`, () => find(session, selector));
  await session.post("/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [{ type: "pointerMove", origin: { [ELEMENT]: element }, x: 0, y: 0 }, ...steps],
      },
    ],
  });
}

const press = [
  { type: "pointerDown", button: 0 },
  { type: "pointerUp", button: 0 },
];

/** The titles of the panes, in the order the grid shows them. */
const titles = (session) =>
  session.execute(`return [...document.querySelectorAll('${testId("terminal-title")}')].map((title) => title.textContent);`);

/** What the page stored under the key that starts with `prefix`. */
const stored = (session, prefix) =>
  session.execute(
    `const key = Object.keys(localStorage).find((k) => k.startsWith(arguments[0]));
     return key ? JSON.parse(localStorage.getItem(key)) : null;`,
    [prefix],
  );

/** The left pane's share of the first row, as stored. */
async function leftShare(session) {
  const [left, right] = (await stored(session, "zintra.terminals.grid.")).rows[0].cells.map((cell) => cell.weight);
  return left / (left + right);
}

const paneIds = (session) =>
  session.execute(`return [...document.querySelectorAll("[data-terminal-pane]")].map((pane) => pane.dataset.terminalPane);`);

// A lone page's slot carries the marker itself; a tab among others shows a dot.
const MARKED_TAB = ".slot--page.has-attention, .tab__attention";

const pane = (id, inside) => `[data-terminal-pane="${id}"] ${inside}`;

async function chooseLayoutsItem(session, label) {
  await click(session, `${testId("page-terminals")} [aria-label="Terminal layouts"]`);
  await clickText(session, `[role="menuitem"]`, label);
}

/**
 * The shared memory that carried bytes to the program's web processes, still mapped
 * there (the program keeps its own side of it for a while, to write again).
 */
function mappedHandOvers(rig) {
  const program = processOf("zintra", rig.home.home);
  const mappings = (pid) => {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("WebKitWebProces")) return 0;
      return readFileSync(`/proc/${pid}/maps`, "utf8")
        .split("\n")
        .filter((line) => line.includes("memfd:zintra-reply")).length;
    } catch {
      return 0; // ended in the meantime
    }
  };
  return processTree(program).reduce((sum, pid) => sum + mappings(pid), 0);
}

/** Writes `command` and a newline to the pane's shell, as its keys would. */
const runInPane = (session, paneId, command) =>
  session.execute(
    `return window.webkit.messageHandlers.zintra.postMessage(JSON.stringify({ kind: "invoke", cmd: "terminal_write", args: arguments[0] }));`,
    [{ paneId, data: `${command}\n` }],
  );

/** Records in the page whether the output of the terminals arrives as bytes or as text. */
const recordOutputForms = (session) =>
  session.execute(`
    const bridge = window.__zintraBridge;
    const event = bridge.event;
    window.__outputForms = new Set();
    bridge.event = function (name, payload) {
      if (name === "zintra://terminal" && payload.kind === "output")
        window.__outputForms.add(payload.data instanceof Uint8Array ? "bytes" : typeof payload.data);
      return event.call(this, name, payload);
    };`);

describe("a terminal pane in the real window", () => {
  let rig;
  let session;

  before(async () => {
    ({ rig, session } = await startSignedIn([ACCOUNT]));
  });

  after(async () => {
    await rig?.stop();
  });

  it("runs what is typed in the shell and draws its output", async () => {
    // The shell hears navigation requests once its workspace is up.
    await waitForVisiblePages(session, ["today"]);
    await session.execute(`window.dispatchEvent(new CustomEvent("zintra:navigate", { detail: { page: "terminals" } }));`);
    await waitForVisiblePages(session, ["terminals"]);
    await clickText(session, "button", "Open a terminal");
    await waitFor("the shell's prompt", async () => (await screenText(session)).trim().length > 0);
    await typeIntoTerminal(session, `echo "answer:$((6 * 7))"${KEYS.enter}`);
    await waitFor("the answer on the terminal's screen", async () => (await screenText(session)).includes("answer:42"));
  });

  it("keeps a full-screen program drawn to the size of its pane when a second pane narrows it", async () => {
    const wide = await ttySize(session, "wide");
    assert.ok(wide.rows > 5 && wide.cols > 40, `the pty is ${wide.rows} rows by ${wide.cols} columns`);
    await typeIntoTerminal(session, `seq 1 5000 | less${KEYS.enter}`);
    const lastRow = async () => (await screenText(session)).split("\n")[wide.rows - 1]?.trim() ?? "";
    await waitFor("less showing its prompt on the last row", async () => (await lastRow()).startsWith(":"));

    await clickText(session, "button", "New terminal");
    await waitFor("the second pane's shell", () =>
      session.execute(`return document.querySelectorAll('${testId("terminal-view")} .xterm-rows').length === 2;`),
    );
    await waitFor("less still showing its prompt on the last row", async () => (await lastRow()).startsWith(":"));
    await typeIntoTerminal(session, "q");
    const narrow = await ttySize(session, "narrow");
    assert.equal(narrow.rows, wide.rows);
    assert.ok(narrow.cols < wide.cols * 0.6, `${narrow.cols} columns after the split, ${wide.cols} before`);
    await picture(rig, "terminals-split-light");
    await setTheme(session, true);
    await picture(rig, "terminals-split-dark");
  });

  it("follows the shell's folder, and renames, resizes and moves panes by their headers and dividers", async () => {
    const [first, second] = await paneIds(session);
    await typeIntoTerminal(session, `cd /tmp${KEYS.enter}`, pane(first, testId("terminal-view")));
    await waitFor(
      "the folder the shell went to, asked of the system",
      async () => (await textOf(session, pane(first, ".terminal-pane__folder"))) === "/tmp",
    );

    await mouse(session, pane(first, testId("terminal-title")), [...press, ...press]);
    await waitFor("the title's editor", () => isPresent(session, pane(first, "input")));
    await typeKeys(session, `api${KEYS.enter}`);
    await waitFor("the renamed pane", async () => (await titles(session))[0] === "api");
    assert.equal((await stored(session, "zintra.terminals.panes."))[0].label, "api");

    const divider = `[aria-label="Resize terminals left and right, row 1 divider 1"]`;
    await session.execute(`document.querySelector(arguments[0]).focus();`, [divider]);
    await pressKeys(session, KEYS.right);
    await pressKeys(session, KEYS.right);
    await waitFor("the divider nudged twice", async () => Math.abs((await leftShare(session)) - 0.54) < 0.001);
    const { x } = await boxOf(session, divider);
    await dragBy(session, divider, -Math.round(x - 20));
    await waitFor(
      "the divider dragged as far as the left pane may shrink",
      async () => Math.abs((await leftShare(session)) - 0.12) < 0.001,
    );

    // Pressed on the header, moved past the threshold, released on the other pane's middle.
    await mouse(session, pane(first, ".terminal-pane__title"), [
      { type: "pointerDown", button: 0 },
      { type: "pointerMove", origin: "pointer", x: 12, y: 12, duration: 50 },
    ]);
    await waitFor("the ghost with the pane's title", async () => (await textOf(session, testId("terminal-drag-ghost"))) === "api");
    await mouse(session, pane(second, testId("terminal-view")), [{ type: "pointerUp", button: 0 }]);
    await waitFor("the two panes swapped", async () => JSON.stringify(await paneIds(session)) === JSON.stringify([second, first]));
    assert.ok(Math.abs((await leftShare(session)) - 0.12) < 0.001, "each pane took the other's width, so the places kept theirs");

    await chooseLayoutsItem(session, "Even out panes");
    await waitFor("the panes evened out", async () => (await leftShare(session)) === 0.5);
  });

  it("saves the layout with each shell's folder, loads it in place of the panes open, and offers the pane's menu", async () => {
    await chooseLayoutsItem(session, "Save current layout as…");
    await waitFor("the name field", () => isPresent(session, `[aria-label="Layout name"]`));
    await typeKeys(session, `Dev setup${KEYS.enter}`);
    await waitFor("the saved layout", async () => (await stored(session, "zintra.terminals.presets"))?.length === 1);
    const [preset] = await stored(session, "zintra.terminals.presets");
    assert.equal(preset.name, "Dev setup");
    assert.deepEqual(preset.panes[0], { label: "api", cwd: "/tmp" });

    await clickText(session, "button", "New terminal");
    await waitFor("three panes", async () => (await paneIds(session)).length === 3);
    const before = await paneIds(session);
    await picture(rig, "terminals-two-rows-dark");
    await chooseLayoutsItem(session, "Load layout…");
    await clickText(session, `${testId("terminal-preset")} button`, "Dev setup");
    await waitFor("the layout's two panes in place of the three", async () => {
      const ids = await paneIds(session);
      return ids.length === 2 && !ids.some((id) => before.includes(id));
    });
    const [, api] = await paneIds(session);
    assert.equal((await titles(session))[1], "api");
    await waitFor(
      "the loaded pane's shell started in its folder",
      async () => (await textOf(session, pane(api, ".terminal-pane__folder"))) === "/tmp",
    );

    await rightClick(session, pane(api, testId("terminal-view")));
    await clickText(session, `[role="menu"] [role="menuitem"]`, "Select all");
    await rightClick(session, pane(api, testId("terminal-view")));
    await waitFor("Copy offered for the selection", () =>
      session.execute(
        `const copy = [...document.querySelectorAll('[role="menu"] [role="menuitem"]')].find((item) => item.textContent.startsWith("Copy"));
         return copy !== undefined && !copy.disabled;`,
      ),
    );
    await pressKeys(session, KEYS.escape);
  });

  it("marks the tab while a pane that finished a command away from the user's eye waits, until its header is pressed", async () => {
    const [, api] = await paneIds(session);
    await typeIntoTerminal(session, `sleep 5${KEYS.enter}`, pane(api, testId("terminal-view")));
    await waitFor("the shell busy", () => isPresent(session, pane(api, ".terminal-pane__dot--busy")));
    await session.execute(`document.activeElement?.blur();`);
    await waitFor("the tab's attention marker", () => isPresent(session, MARKED_TAB), 20000);
    await mouse(session, pane(api, ".terminal-pane__title"), press);
    await waitFor("the marker gone", async () => !(await isPresent(session, MARKED_TAB)));
  });

  it("lets a pane closed in the middle of a flood go, the page's other panes drawing on and none of its bytes left mapped", async () => {
    const [, api] = await paneIds(session);
    await recordOutputForms(session);
    await runInPane(session, api, "yes flood-line");
    await waitFor("the flood on the pane's screen", async () =>
      (await screenText(session, pane(api, testId("terminal-view")))).includes("flood-line\nflood-line"),
    );
    await click(session, pane(api, `[aria-label="Close this terminal"]`));
    await waitFor("the pane gone", async () => !(await paneIds(session)).includes(api));
    const [first] = await paneIds(session);
    await runInPane(session, first, 'echo "after:$((6 * 7))"');
    await waitFor("the other pane's answer", async () => (await screenText(session)).includes("after:42"));
    assert.deepEqual(await session.execute(`return [...window.__outputForms];`), ["bytes"]);
    await waitFor("no bytes left mapped in the web process", () => mappedHandOvers(rig) === 0);
  });

  it("draws a flood to its last line before the notice that the shell has ended", async () => {
    await recordOutputForms(session);
    // The marker is made by the shell, so that the command line does not show it.
    const [first] = await paneIds(session);
    await runInPane(session, first, `head -c 3000000 /dev/zero | tr '\\0' .; echo; echo "flood-end-$((40 + 2))"; exit`);
    const screen = await waitFor("the shell's end on the screen", async () => {
      const text = await screenText(session);
      return text.includes("the shell exited") && text;
    });
    assert.ok(screen.includes("flood-end-42"), screen);
    assert.ok(screen.indexOf("flood-end-42") < screen.indexOf("the shell exited"), screen);
    assert.deepEqual(await session.execute(`return [...window.__outputForms];`), ["bytes"]);
  });
});
