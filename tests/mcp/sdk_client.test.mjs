// The MCP server as a real client sees it: the official MCP TypeScript SDK over
// its Streamable HTTP transport initialises, lists the tools, and creates,
// updates, lists, reads and deletes a task and a note; every step is checked
// against what the server's store holds.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { startTestServer } from "./harness.mjs";

let server;
let client;

async function call(name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  if (result.isError) return { error: result.content[0].text };
  return JSON.parse(result.content[0].text);
}

before(async () => {
  server = await startTestServer();
  client = new Client({ name: "zintra-test-client", version: "1.0.0" });
  const transport = new StreamableHTTPClientTransport(server.url, {
    requestInit: { headers: { Authorization: `Bearer ${server.token}` } },
  });
  await client.connect(transport);
});

after(async () => {
  await client?.close();
  await server?.stop();
});

test("initialize answers who the server is and how to use it", () => {
  assert.deepEqual(client.getServerVersion(), { name: "zintra", title: "Zintra", version: "0.31.0" });
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
  assert.match(client.getInstructions(), /^Zintra is the user's personal workspace app/);
});

test("the twelve tools are listed in order", async () => {
  const { tools } = await client.listTools();
  assert.deepEqual(
    tools.map((tool) => tool.name),
    [
      "tasks_list", "task_get", "task_create", "task_update", "task_delete", "task_categories_list",
      "notes_list", "note_get", "note_create", "note_update", "note_delete", "note_folders_list",
    ],
  );
  const create = tools.find((tool) => tool.name === "task_create");
  assert.deepEqual(create.inputSchema.required, ["title"]);
});

test("a task is created, updated, listed, read and deleted in the store", async () => {
  const { created, sync } = await call("task_create", { title: "  Water the plants  ", tags: ["home"] });
  assert.equal(created.title, "Water the plants");
  assert.equal(sync.status, "savedLocally"); // no account on this machine: the task waits here
  let stored = await server.storedTasks();
  assert.equal(stored.length, 1);
  assert.equal(stored[0].id, created.id);
  assert.equal(stored[0].title, "Water the plants");
  assert.equal(stored[0].status, "todo");
  assert.deepEqual(stored[0].tags, ["home"]);

  const { updated } = await call("task_update", { id: created.id, status: "Done", scheduledStart: "2026-08-06T09:30" });
  assert.equal(updated.status, "done");
  stored = await server.storedTasks();
  assert.equal(stored[0].status, "done");
  assert.equal(stored[0].scheduledStart, "2026-08-06T09:30");

  const listed = await call("tasks_list", { status: "done", tag: "HOME" });
  assert.equal(listed.total, 1);
  assert.equal(listed.tasks[0].id, created.id);
  const got = await call("task_get", { id: created.id });
  assert.equal(got.title, "Water the plants");
  assert.deepEqual(got.subtasks, []);

  const deleted = await call("task_delete", { id: created.id });
  assert.deepEqual(deleted.deleted, { id: created.id, title: "Water the plants" });
  assert.deepEqual(await server.storedTasks(), []);
  assert.match((await call("task_get", { id: created.id })).error, /^no task with id /);

  const events = await server.events();
  assert.deepEqual(events.filter((event) => event.collection === "tasks"), [
    { collection: "tasks", objectId: created.id, op: "upsert" },
    { collection: "tasks", objectId: created.id, op: "upsert" },
    { collection: "tasks", objectId: created.id, op: "delete" },
  ]);
});

test("a note is created, updated, listed, read and deleted in the store", async () => {
  const { created } = await call("note_create", { title: "Recipe", body: "# Soup\n\nLeeks", tags: ["Food"] });
  let stored = await server.storedNotes();
  assert.equal(stored.length, 1);
  assert.equal(stored[0].id, created.id);
  assert.equal(stored[0].body, "# Soup\n\nLeeks");
  assert.equal(stored[0].blocks[0].type, "markdown");

  await call("note_update", { id: created.id, body: "# Soup\n\nLeeks and potatoes", pinned: true });
  stored = await server.storedNotes();
  assert.equal(stored[0].body, "# Soup\n\nLeeks and potatoes");
  assert.equal(stored[0].pinned, true);

  const listed = await call("notes_list", { query: "potatoes" });
  assert.equal(listed.total, 1);
  assert.equal(listed.notes[0].preview, "# Soup Leeks and potatoes");
  const got = await call("note_get", { id: created.id });
  assert.equal(got.body, "# Soup\n\nLeeks and potatoes");

  const trashed = await call("note_delete", { id: created.id });
  assert.equal(trashed.permanent, false);
  stored = await server.storedNotes();
  assert.equal(typeof stored[0].deletedAt, "number");
  const erased = await call("note_delete", { id: created.id, permanent: true });
  assert.equal(erased.permanent, true);
  assert.deepEqual(await server.storedNotes(), []);
});
