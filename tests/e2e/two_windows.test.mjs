// Two programs, signed in as two people, against the real zintra-server
// (ZINTRA_E2E_SERVER): a task and a note shared by one and accepted by the other
// show in the other's window, the recipient's change reaches the owner's window and a
// revocation takes it away again; a company's invitation accepted in the
// member's window, whose check-in the owner's dashboard then shows.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { realServer, startFakeBackend } from "./backend.mjs";
import { waitFor } from "./harness.mjs";
import { isPresent, listed, testId, textOf, waitForSessionState, waitForVisiblePages } from "./page.mjs";
import { PASSWORD, signInFromGate, startRig } from "./rig.mjs";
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

async function openWindow(backend, account) {
  const rig = await startRig([], { backend });
  const session = await rig.start();
  await signInFromGate(session, account);
  await waitForSessionState(session, "signed-in");
  return { rig, session };
}

const taskTitled = async (session, title) => (await listed(session, "tasks_list")).find((task) => task.title === title);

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

  it("shares a task: the recipient sees it, changes it for the owner, and loses it when revoked", async () => {
    const now = Date.now();
    const task = { id: "t-garden", title: "Plan the garden party", createdAt: now, updatedAt: now };
    await asAda("PUT", `/v1/workspace/tasks/${task.id}`, task);
    await waitFor("Ada's window to list the task", async () => {
      await ada.session.execute("window.dispatchEvent(new Event('focus'));");
      return Boolean(await taskTitled(ada.session, task.title));
    });
    const share = await asAda("POST", "/v1/shares", { collection: "tasks", objectId: task.id, recipientEmail: BOB.email });
    await asBob("POST", `/v1/shares/${share.id}/respond`, { action: "accept" });
    await waitFor("Bob's window to list the shared task", async () => {
      await bob.session.execute("window.dispatchEvent(new Event('focus'));");
      return Boolean(await taskTitled(bob.session, task.title));
    });

    await asBob("PUT", `/v1/workspace/tasks/${task.id}`, {
      ...task,
      title: "Plan the garden party for June",
      updatedAt: now + 1000,
    });
    await waitFor("Ada's window to show Bob's change", async () => {
      await ada.session.execute("window.dispatchEvent(new Event('focus'));");
      return Boolean(await taskTitled(ada.session, "Plan the garden party for June"));
    });

    await asAda("DELETE", `/v1/shares/${share.id}`);
    await waitFor("the task to leave Bob's window", async () => {
      await bob.session.execute("window.dispatchEvent(new Event('focus'));");
      return !(await taskTitled(bob.session, "Plan the garden party for June"));
    });
    assert.ok(await taskTitled(ada.session, "Plan the garden party for June"), "the owner keeps the task");
  });

  it("shares a note, which the recipient's window lists and whose change reaches the owner's", async () => {
    const now = Date.now();
    const note = { id: "n-menu", title: "Party menu", body: "Lemonade", createdAt: now, updatedAt: now, tags: [] };
    await asAda("PUT", `/v1/workspace/notes/${note.id}`, note);
    const share = await asAda("POST", "/v1/shares", { collection: "notes", objectId: note.id, recipientEmail: BOB.email });
    await asBob("POST", `/v1/shares/${share.id}/respond`, { action: "accept" });
    const noteTitled = async (session, title) => (await listed(session, "notes_list")).find((each) => each.title === title);
    await waitFor("Bob's window to list the shared note", async () => {
      await bob.session.execute("window.dispatchEvent(new Event('focus'));");
      return Boolean(await noteTitled(bob.session, note.title));
    });
    await asBob("PUT", `/v1/workspace/notes/${note.id}`, { ...note, title: "Party menu, with cake", updatedAt: now + 1000 });
    await waitFor("Ada's window to show Bob's change", async () => {
      await ada.session.execute("window.dispatchEvent(new Event('focus'));");
      return Boolean(await noteTitled(ada.session, "Party menu, with cake"));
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
    await waitFor("the invitation in Bob's window", async () => {
      await bob.session.execute("window.dispatchEvent(new Event('focus'));");
      return isPresent(bob.session, testId("checkins-invites"));
    });
    await clickText(bob.session, `${testId("checkins-invites")} button`, "Accept");
    await waitFor("Bob's shift card", () => isPresent(bob.session, testId("checkins-shift-card")));
    await clickText(bob.session, `${testId("checkins-shift-card")} button`, "Check in");
    await waitFor(
      "Bob on the clock",
      async () => (await textOf(bob.session, `${testId("checkins-shift-card")} h2`)) === "You're in, Bob.",
    );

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
