// The program while nobody uses it: once every window has been hidden a while, the web
// process's script engine drops its compiled code, and the pages work as before when a
// window shows again.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import { click, testId, typeInto } from "./page.mjs";
import { processMemories, processOf, settle } from "./processes.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { byTitle, openTasksPage } from "./tasks.mjs";

const ACCOUNT = { email: "idle@example.com", password: PASSWORD, displayName: "Idle" };

/** The pages the web process wrote (its private dirty memory), in MiB. */
function webProcessWritten(program) {
  const web = processMemories(program).filter(({ name }) => name.startsWith("WebKitWebProc"));
  assert.equal(web.length, 1, "the pages share one web process");
  return web[0].dirty;
}

/** The written pages once they have stayed within half a MiB over six seconds. */
async function steadyWritten(program) {
  let last = webProcessWritten(program);
  return waitFor(
    "the web process's memory to hold still",
    async () => {
      await new Promise((resolve) => setTimeout(resolve, 6000));
      const now = webProcessWritten(program);
      const steady = Math.abs(now - last) < 0.5;
      last = now;
      return steady ? now : null;
    },
    120000,
  );
}

async function addTask(session, title) {
  await click(session, testId("tasks-new"));
  await typeInto(session, testId("task-title"), title);
  await click(session, testId("composer-add"));
  await waitFor(`the task ${title} to be saved`, () => byTitle(session, title));
}

describe("the program while nobody uses it", () => {
  let rig;
  let session;
  let program;

  before(async () => {
    ({ rig, session } = await startSignedIn([ACCOUNT]));
    program = await waitFor("the program's process", () => processOf("zintra", rig.home.home));
  });

  after(() => rig?.stop());

  it("drops the compiled code once every window is hidden, and works as before when shown again", async () => {
    await openTasksPage(session);
    await addTask(session, "Before the break");
    // The collection after the work has run and the allocators have handed back what
    // they keep free: what remains is what the idle pages hold.
    await settle(program);
    const shown = await steadyWritten(program);
    assert.equal((await session.invoke("window_close")).ok, true);
    // The quick and notification windows were never shown: every page is hidden now.
    await waitFor("the hidden pages to give their compiled code back", () => webProcessWritten(program) < shown - 3, 120000, 500);

    assert.equal((await session.invoke("focus_main")).ok, true);
    await openTasksPage(session);
    await addTask(session, "After the break");
    assert.ok(await byTitle(session, "Before the break"));
  });
});
