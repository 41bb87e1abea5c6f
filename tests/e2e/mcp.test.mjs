// The MCP server of the running program: switched on from the window, a write
// made through it by an outside client reaches the open window at once through
// the workspace-changed event, and the Tasks page on screen shows the task
// created, changed and deleted without being reloaded.
import assert from "node:assert/strict";
import { createServer } from "node:net";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import { click, testId, waitForVisiblePages } from "./page.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";

const ACCOUNT = { email: "mcp@example.com", password: PASSWORD, displayName: "MCP" };

async function ok(session, cmd, args = {}) {
  const answer = await session.invoke(cmd, args);
  assert.equal(answer.ok, true, `${cmd} failed: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

/** A loopback port nothing listens on right now. */
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

const rowTitles = (session) =>
  session.execute(
    `return [...document.querySelectorAll('${testId("tasks-body")} [data-testid="task-title-text"], ${testId("tasks-body")} [data-testid="list-title-text"]')].map((e) => e.textContent);`,
  );

async function openTasksPage(session) {
  await click(session, testId("nav-tasks"));
  await waitForVisiblePages(session, ["tasks"]);
  await waitFor("the tasks to load", () =>
    session.execute(`return document.querySelector('${testId("page-tasks")}')?.dataset.loaded === "true";`),
  );
}

async function callTool(status, name, args) {
  const reply = await rpc(status, { method: "tools/call", params: { name, arguments: args } });
  assert.equal(reply.result.isError, false, reply.result.content[0].text);
  return JSON.parse(reply.result.content[0].text);
}

async function rpc(status, message) {
  const reply = await fetch(status.url, {
    method: "POST",
    headers: { authorization: `Bearer ${status.token}`, "content-type": "application/json" },
    body: JSON.stringify({ jsonrpc: "2.0", id: 1, ...message }),
  });
  assert.equal(reply.status, 200);
  return reply.json();
}

describe("the MCP server in the running program", () => {
  let rig;
  let session;

  before(async () => {
    ({ rig, session } = await startSignedIn([ACCOUNT]));
  });

  after(async () => {
    await rig?.stop();
  });

  it("is off until the window switches it on", async () => {
    const status = await ok(session, "mcp_status");
    assert.equal(status.enabled, false);
    assert.equal(status.running, false);
    assert.equal(status.token.length, 43);
  });

  it("shows on the open Tasks page a task an outside client creates, changes and deletes", async () => {
    const port = await freePort();
    await ok(session, "mcp_set_port", { port });
    const status = await ok(session, "mcp_set_enabled", { enabled: true });
    assert.equal(status.running, true, JSON.stringify(status));
    assert.equal(status.url, `http://127.0.0.1:${port}/mcp`);

    await openTasksPage(session);
    await session.execute(`
      window.__heard = [];
      const deliver = window.__zintraBridge.event;
      window.__zintraBridge.event = (name, payload) => { window.__heard.push([name, payload]); deliver(name, payload); };`);
    const { created } = await callTool(status, "task_create", { title: "Sent by an assistant" });

    const heard = await waitFor("the window to hear of the new task", async () => {
      const events = await session.execute("return window.__heard;");
      return events.find(([name, payload]) => name === "zintra://workspace-changed" && payload.objectId === created.id);
    });
    assert.deepEqual(heard[1], { collection: "tasks", objectId: created.id, op: "upsert" });
    await waitFor("the new task on the page", async () => (await rowTitles(session)).includes("Sent by an assistant"));

    await callTool(status, "task_update", { id: created.id, title: "Renamed by an assistant" });
    await waitFor("the new title on the page", async () => {
      const titles = await rowTitles(session);
      return titles.includes("Renamed by an assistant") && !titles.includes("Sent by an assistant");
    });

    await callTool(status, "task_delete", { id: created.id });
    await waitFor("the task to leave the page", async () => !(await rowTitles(session)).includes("Renamed by an assistant"));
    const listed = await ok(session, "tasks_list");
    assert.equal(
      listed.find((task) => task.id === created.id),
      undefined,
    );
  });

  it("refuses a web page's request even with the right token", async () => {
    const status = await ok(session, "mcp_status");
    const reply = await fetch(status.url, {
      method: "POST",
      headers: { authorization: `Bearer ${status.token}`, origin: "https://example.com" },
      body: JSON.stringify({ jsonrpc: "2.0", id: 1, method: "ping" }),
    });
    assert.equal(reply.status, 403);
    await ok(session, "mcp_set_enabled", { enabled: false });
  });
});
