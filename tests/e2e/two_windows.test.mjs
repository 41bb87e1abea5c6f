// Two programs, signed in as two people, against the real zintra-server
// (ZINTRA_E2E_SERVER): a task, a note and a project shared by one and accepted by
// the other show in the other's window, the recipient's change reaches the owner's
// window and a revocation takes it away again; a file on a shared note opens in the
// recipient's window; a shared note typed into from both windows at once through
// the server's collaboration socket; a company's invitation accepted in the
// member's window, whose check-in the owner's dashboard then shows.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { realServer, startFakeBackend } from "./backend.mjs";
import { waitFor } from "./harness.mjs";
import { editorText, markdownNote, openSharedNote, placeCaret } from "./note_editor.mjs";
import { isPresent, listed, testId, textOf, typeKeys, waitForVisiblePages } from "./page.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { clickText } from "./screens.mjs";

const ADA = { email: "ada-two@example.com", password: PASSWORD, displayName: "Ada" };
const BOB = { email: "bob-two@example.com", password: PASSWORD, displayName: "Bob" };

/** One person's calls to the backend, as another of their devices makes them. */
async function signedInClient(url, account) {
  const answer = await fetch(`${url}/v1/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: account.email, password: account.password, deviceName: "e2e", devicePlatform: "windows" }),
  });
  assert.equal(answer.status, 200, await answer.clone().text());
  const { accessToken } = await answer.json();
  return async (method, path, body) => {
    const headers = { Authorization: `Bearer ${accessToken}`, "x-zintra-client": "5b1c3f6e-1f7a-4c39-9a55-7e2d1f0c9a01" };
    if (body !== undefined) headers["Content-Type"] = "application/json";
    const reply = await fetch(`${url}${path}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    const text = await reply.text();
    assert.ok(reply.status < 300, `${method} ${path} answered ${reply.status}: ${text}`);
    return text ? JSON.parse(text) : null;
  };
}

const openWindow = (backend, account) => startSignedIn([], { as: account, backend });

const taskTitled = async (session, title) => (await listed(session, "tasks_list")).find((task) => task.title === title);

const noteTitled = async (session, title) => (await listed(session, "notes_list")).find((note) => note.title === title);
const folderNamed = async (session, name) => (await listed(session, "folders_list")).find((folder) => folder.name === name);

/** Waits until the window, woken as when it gains focus, reads as `reached` wants. */
const waitForWindow = (what, session, reached) =>
  waitFor(what, async () => {
    await session.execute("window.dispatchEvent(new Event('focus'));");
    return reached();
  });

async function openCheckins(session) {
  await session.execute(`window.dispatchEvent(new CustomEvent("zintra:navigate", { detail: { page: "checkins" } }));`);
  await waitForVisiblePages(session, ["checkins"]);
}

// The fake backend has no shares across accounts to speak of: this runs against the real server.
describe("two windows, two people, one backend", { skip: !realServer && "ZINTRA_E2E_SERVER names no zintra-server" }, () => {
  let backend;
  let ada;
  let bob;
  let asAda;
  let asBob;

  before(async () => {
    backend = await startFakeBackend([ADA, BOB]);
    [ada, bob] = await Promise.all([openWindow(backend, ADA), openWindow(backend, BOB)]);
    asAda = await signedInClient(backend.url, ADA);
    asBob = await signedInClient(backend.url, BOB);
  });

  after(async () => {
    await ada?.rig.stop();
    await bob?.rig.stop();
    await backend?.stop();
  });

  /** Ada shares one of her records with Bob, who accepts it. */
  async function shareWithBob(collection, objectId) {
    const share = await asAda("POST", "/v1/shares", { collection, objectId, recipientEmail: BOB.email });
    await asBob("POST", `/v1/shares/${share.id}/respond`, { action: "accept" });
    return share;
  }

  it("shares a task: the recipient sees it, changes it for the owner, and loses it when revoked", async () => {
    const now = Date.now();
    const task = { id: "t-garden", title: "Plan the garden party", createdAt: now, updatedAt: now };
    await asAda("PUT", `/v1/workspace/tasks/${task.id}`, task);
    await waitForWindow("Ada's window to list the task", ada.session, async () => Boolean(await taskTitled(ada.session, task.title)));
    const share = await shareWithBob("tasks", task.id);
    await waitForWindow("Bob's window to list the shared task", bob.session, async () =>
      Boolean(await taskTitled(bob.session, task.title)),
    );

    await asBob("PUT", `/v1/workspace/tasks/${task.id}`, {
      ...task,
      title: "Plan the garden party for June",
      updatedAt: now + 1000,
    });
    await waitForWindow("Ada's window to show Bob's change", ada.session, async () =>
      Boolean(await taskTitled(ada.session, "Plan the garden party for June")),
    );

    await asAda("DELETE", `/v1/shares/${share.id}`);
    await waitForWindow(
      "the task to leave Bob's window",
      bob.session,
      async () => !(await taskTitled(bob.session, "Plan the garden party for June")),
    );
    assert.ok(await taskTitled(ada.session, "Plan the garden party for June"), "the owner keeps the task");
  });

  it("shares a note, which the recipient's window lists and whose change reaches the owner's", async () => {
    const now = Date.now();
    const note = { id: "n-menu", title: "Party menu", body: "Lemonade", createdAt: now, updatedAt: now, tags: [] };
    await asAda("PUT", `/v1/workspace/notes/${note.id}`, note);
    await shareWithBob("notes", note.id);
    await waitForWindow("Bob's window to list the shared note", bob.session, async () =>
      Boolean(await noteTitled(bob.session, note.title)),
    );
    await asBob("PUT", `/v1/workspace/notes/${note.id}`, { ...note, title: "Party menu, with cake", updatedAt: now + 1000 });
    await waitForWindow("Ada's window to show Bob's change", ada.session, async () =>
      Boolean(await noteTitled(ada.session, "Party menu, with cake")),
    );
  });

  it("shares a project: the recipient sees it and what it places, renames it for the owner, and loses both when revoked", async () => {
    const now = Date.now();
    const folder = { id: "f-move", name: "Moving house", createdAt: now, updatedAt: now };
    const task = { id: "t-boxes", title: "Buy moving boxes", createdAt: now, updatedAt: now };
    await asAda("PUT", `/v1/workspace/folders/${folder.id}`, folder);
    await asAda("PUT", `/v1/workspace/tasks/${task.id}`, task);
    await asAda("PUT", "/v1/workspace/folderItems/fi-boxes", {
      id: "fi-boxes",
      folderId: folder.id,
      section: "task",
      itemId: task.id,
      createdAt: now,
      updatedAt: now,
    });
    const share = await shareWithBob("folders", folder.id);
    await waitForWindow("Bob's window to list the project and its task", bob.session, async () =>
      Boolean((await folderNamed(bob.session, folder.name)) && (await taskTitled(bob.session, task.title))),
    );

    await asBob("PUT", `/v1/workspace/folders/${folder.id}`, { ...folder, name: "Moving house in May", updatedAt: now + 1000 });
    await waitForWindow("Ada's window to show Bob's new name", ada.session, async () =>
      Boolean(await folderNamed(ada.session, "Moving house in May")),
    );

    await asAda("DELETE", `/v1/shares/${share.id}`);
    await waitForWindow(
      "the project and its task to leave Bob's window",
      bob.session,
      async () => !(await folderNamed(bob.session, "Moving house in May")) && !(await taskTitled(bob.session, task.title)),
    );
    assert.ok(await folderNamed(ada.session, "Moving house in May"), "the owner keeps the project");
  });

  it("opens in the recipient's window a file the owner's window uploaded to a shared note", async () => {
    const now = Date.now();
    const note = { id: "n-lease", title: "Lease", body: "Signed copy attached", createdAt: now, updatedAt: now, tags: [] };
    await asAda("PUT", `/v1/workspace/notes/${note.id}`, note);
    const bytes = Buffer.from("%PDF-1.4 the signed lease\n");
    const uploaded = await ada.session.invoke("attachment_upload", {
      fileName: "lease.pdf",
      mime: "application/pdf",
      dataBase64: bytes.toString("base64"),
    });
    assert.equal(uploaded.ok, true, JSON.stringify(uploaded.value));
    const attached = await ada.session.invoke("note_files_sync", { noteId: note.id, attachmentIds: [uploaded.value.id] });
    assert.equal(attached.ok, true, JSON.stringify(attached.value));

    const stranger = await bob.session.invoke("attachment_download", { id: uploaded.value.id });
    assert.equal(stranger.ok, false, "a file on a note not shared with Bob stays Ada's");
    assert.match(JSON.stringify(stranger.value), /There is no such attachment\./);
    await shareWithBob("notes", note.id);
    await waitForWindow("Bob's window to list the shared note", bob.session, async () =>
      Boolean(await noteTitled(bob.session, note.title)),
    );
    const opened = await bob.session.invoke("attachment_download", { id: uploaded.value.id });
    assert.equal(opened.ok, true, JSON.stringify(opened.value));
    assert.ok(Buffer.from(opened.value.dataBase64, "base64").equals(bytes), "Bob reads other bytes than Ada uploaded");
  });

  it("brings what both people type at once into a shared note to both windows, seeded once", async () => {
    const note = markdownNote("n-picnic", "Picnic plan", "Meet at noon");
    await asAda("PUT", `/v1/workspace/notes/${note.id}`, note);
    await shareWithBob("notes", note.id);
    for (const { session } of [ada, bob]) {
      await openSharedNote(session, note.title);
      await waitFor("the note in the live editor", async () => {
        const shown = (await editorText(session)).join("|");
        // What the editor shows instead goes into the timeout's message.
        if (shown !== "Meet at noon") throw new Error(`the editor shows ${JSON.stringify(shown)}`);
        return true;
      });
    }

    // Who else is in the note reaches each window through the server's room only.
    await waitFor(
      "each window to show the other person in the note",
      async () =>
        (await isPresent(ada.session, `${testId("collab-presence")} [title="Bob"]`)) &&
        (await isPresent(bob.session, `${testId("collab-presence")} [title="Ada"]`)),
    );

    await placeCaret(ada.session, true);
    await placeCaret(bob.session, false);
    await Promise.all([typeKeys(ada.session, ", by the lake"), typeKeys(bob.session, "Tuesday: ")]);
    const expected = "Tuesday: Meet at noon, by the lake";
    await waitFor(
      "both windows to show both people's typing once",
      async () => (await editorText(ada.session)).join("|") === expected && (await editorText(bob.session)).join("|") === expected,
    );
    // The note record stays the one truth: each window saves what it shows.
    await waitForWindow("the note saved with both people's typing", ada.session, async () => {
      const bodies = await Promise.all([ada, bob].map(async ({ session }) => (await noteTitled(session, note.title))?.body));
      return bodies.every((body) => body === expected);
    });
  });

  it("accepts a company's invitation in the member's window, and the owner's dashboard shows the check-in", async () => {
    const company = await asAda("POST", "/v1/companies", { name: "Acme Warehouse", timezone: "UTC", settings: null });
    await asAda("POST", `/v1/companies/${company.id}/members`, {
      email: BOB.email,
      role: null,
      displayName: "Bob Stone",
      jobTitle: null,
      teamId: null,
    });

    await openCheckins(bob.session);
    await waitForWindow("the invitation in Bob's window", bob.session, async () => isPresent(bob.session, testId("checkins-invites")));
    await clickText(bob.session, `${testId("checkins-invites")} button`, "Accept");
    await waitFor("Bob's shift card", () => isPresent(bob.session, testId("checkins-shift-card")));
    await clickText(bob.session, `${testId("checkins-shift-card")} button`, "Check in");
    await waitFor("Bob on the clock", async () => (await textOf(bob.session, `${testId("checkins-shift-card")} h2`)) === "You're in, Bob.");

    await openCheckins(ada.session);
    await waitFor("Bob on Ada's dashboard", async () => {
      await ada.session.execute("window.dispatchEvent(new Event('focus'));");
      const rows = await ada.session.execute(
        `return [...document.querySelectorAll('${testId("checkins-shift-row")}')].map((row) => row.textContent);`,
      );
      // On site or late, by the hour of the day in the company's zone.
      return rows.some((row) => row.includes("Bob Stone") && (row.includes("On site") || row.includes("Late")));
    });
  });
});
