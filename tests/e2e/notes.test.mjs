// Notes from the real window, through the page's bridge: saved and listed while
// signed out and signed in, kept across a restart, and a concurrent edit from
// another device kept as a conflict copy that the page hears about.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { waitForSessionState } from "./page.mjs";
import { PASSWORD, signInFromGate, startRig } from "./rig.mjs";

const ACCOUNT = { email: "notes@example.com", password: PASSWORD, displayName: "Notes" };

function note(id, body, updatedAt) {
  return {
    id,
    title: `Note ${id}`,
    body,
    createdAt: 1765000000000,
    updatedAt,
    tags: ["e2e"],
    blocks: [{ id: "b1", type: "markdown", props: { text: body } }],
    schemaVersion: 1,
  };
}

async function ok(session, cmd, args = {}) {
  const answer = await session.invoke(cmd, args);
  assert.equal(answer.ok, true, `${cmd} failed: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

async function listedNote(session, id) {
  return (await ok(session, "notes_list")).find((n) => n.id === id);
}

/** Another device of the same user, writing straight to the backend. */
async function otherDeviceWrites(backendUrl, record) {
  const login = await fetch(`${backendUrl}/v1/auth/login`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({
      email: ACCOUNT.email,
      password: ACCOUNT.password,
      deviceName: "other device",
      devicePlatform: "windows",
    }),
  });
  assert.equal(login.status, 200);
  const { accessToken } = await login.json();
  const put = await fetch(`${backendUrl}/v1/workspace/notes/${record.id}`, {
    method: "PUT",
    headers: {
      "content-type": "application/json",
      authorization: `Bearer ${accessToken}`,
      "x-zintra-client": "other-device",
    },
    body: JSON.stringify(record),
  });
  assert.equal(put.status, 200);
}

describe("notes from the real window", () => {
  let rig;
  let session;

  before(async () => {
    rig = await startRig([ACCOUNT]);
    session = await rig.start();
  });

  after(async () => {
    await rig?.stop();
  });

  it("keeps a note saved while signed out, and says it is saved locally", async () => {
    assert.deepEqual(await ok(session, "note_save", { note: note("offline", "written offline", 1765000001000) }), {
      status: "savedLocally",
    });
    assert.deepEqual(await listedNote(session, "offline"), note("offline", "written offline", 1765000001000));
  });

  it("syncs notes and notebooks once signed in, and keeps them across a restart", async () => {
    await signInFromGate(session, ACCOUNT);
    await waitForSessionState(session, "signed-in");
    assert.deepEqual(await ok(session, "note_save", { note: note("synced", "written online", 1765000002000) }), {
      status: "synced",
    });
    const folder = { id: "nb-1", name: "Ideas", createdAt: 1, updatedAt: 2 };
    assert.deepEqual(await ok(session, "note_folder_save", { folder }), { status: "synced", waiting: 0 });
    assert.equal(await ok(session, "note_files_sync", { noteId: "synced", attachmentIds: [] }), null);

    session = await rig.restart();
    assert.equal((await listedNote(session, "synced"))?.body, "written online");
    assert.deepEqual(await ok(session, "note_folders_list"), [folder]);
  });

  it("keeps this window's text as a conflict copy when another device edited the note", async () => {
    await session.execute(`
      window.__heard = [];
      const deliver = window.__zintraBridge.event;
      window.__zintraBridge.event = (name, payload) => { window.__heard.push([name, payload]); deliver(name, payload); };`);
    await otherDeviceWrites(rig.backendUrl, note("synced", "edited elsewhere", 1765000009000));
    const saved = await ok(session, "note_save", { note: note("synced", "edited here", 1765000003000) });
    assert.equal(saved.status, "conflict");
    const heard = await session.execute("return window.__heard;");
    // A backend with a realtime channel also announces the other device's write (naming the
    // object); the conflict itself is announced once.
    assert.deepEqual(
      heard.filter(([name, payload]) => name === "zintra://workspace-changed" && !payload.objectId),
      [["zintra://workspace-changed", { collection: "notes", op: "upsert" }]],
    );
    assert.equal((await listedNote(session, "synced"))?.body, "edited elsewhere");
    const copy = await listedNote(session, saved.conflictCopyId);
    assert.equal(copy?.body, "edited here");
    assert.deepEqual(copy.tags, ["e2e", "conflict", "conflict-of:synced"]);
  });

  it("forgets a deleted note", async () => {
    assert.equal(await ok(session, "note_delete", { id: "synced" }), null);
    assert.equal(await listedNote(session, "synced"), undefined);
  });
});
