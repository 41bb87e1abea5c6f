// Tasks from the real window, through the page's bridge: kept locally while signed
// out, synced while signed in, and kept across a restart.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { waitForSessionState } from "./page.mjs";
import { PASSWORD, signInFromGate, startRig } from "./rig.mjs";

const ACCOUNT = { email: "tasks@example.com", password: PASSWORD, displayName: "Tasks" };

function task(id, title) {
  return {
    id,
    title,
    status: "todo",
    createdAt: 1765000000000,
    updatedAt: 1765000000500,
    scheduledStart: "2026-12-18T09:30",
    recurrence: { frequency: "weekly", interval: 1, weekdays: [1, 3] },
    reminders: { leadMinutes: [30, 5] },
  };
}

async function listedTask(session, id) {
  const listed = await session.invoke("tasks_list");
  assert.equal(listed.ok, true, `tasks_list failed: ${JSON.stringify(listed.value)}`);
  return listed.value.find((t) => t.id === id);
}

describe("tasks from the real window", () => {
  let rig;
  let session;

  before(async () => {
    rig = await startRig([ACCOUNT]);
    session = await rig.start();
  });

  after(async () => {
    await rig?.stop();
  });

  it("keeps a task saved while signed out, and says it could not be synced", async () => {
    const saved = await session.invoke("task_save", { task: task("offline-task", "Buy stamps") });
    assert.deepEqual(saved, { ok: false, value: "Sign in to cloud sync first" });
    assert.equal((await listedTask(session, "offline-task"))?.title, "Buy stamps");
  });

  it("lists a task saved while signed in, with its schedule, recurrence and reminders", async () => {
    await signInFromGate(session, ACCOUNT);
    await waitForSessionState(session, "signed-in");
    const saved = await session.invoke("task_save", { task: task("synced-task", "Water the plants") });
    assert.equal(saved.ok, true, `task_save failed: ${JSON.stringify(saved.value)}`);
    const listed = await listedTask(session, "synced-task");
    assert.equal(listed?.title, "Water the plants");
    assert.equal(listed.scheduledStart, "2026-12-18T09:30");
    assert.deepEqual(listed.recurrence?.weekdays, [1, 3]);
    assert.deepEqual(listed.reminders?.leadMinutes, [30, 5]);
  });

  it("keeps the task across a restart and forgets it once deleted", async () => {
    session = await rig.restart();
    assert.equal((await listedTask(session, "synced-task"))?.title, "Water the plants");
    const deleted = await session.invoke("task_delete", { id: "synced-task" });
    assert.equal(deleted.ok, true, `task_delete failed: ${JSON.stringify(deleted.value)}`);
    assert.equal(await listedTask(session, "synced-task"), undefined);
  });

  it("answers a task without a title with the invalid-args text", async () => {
    const { title, ...untitled } = task("untitled-task", "");
    const answer = await session.invoke("task_save", { task: untitled });
    assert.equal(answer.ok, false);
    assert.match(answer.value, /^invalid args `task` for command `task_save`: missing field `title`/);
  });
});
