// Two programs edit one shared note at once in their real windows, against a
// backend whose note collaboration holds a real shared document: the note is
// seeded once, both edits reach both windows and the backend's copy, and each
// window shows the other person.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { startFakeBackend } from "./backend.mjs";
import { startCollabServer } from "./collab_server.mjs";
import { waitFor } from "./harness.mjs";
import { click, isPresent, testId, typeKeys, waitForSessionState, waitForVisiblePages } from "./page.mjs";
import { PASSWORD, signInFromGate, startRig } from "./rig.mjs";

const ACCOUNT = {
  email: "notes-collab@example.com",
  password: PASSWORD,
  displayName: "Notes collab",
};
const NOTE_ID = "n-shared-plan";
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

/** The text of each top-level block, without the other person's caret label. */
const editorText = (session) =>
  session.execute(`
    const editor = document.querySelector('${testId("note-editor")}')?.cloneNode(true);
    if (!editor) return [];
    editor.querySelectorAll(".collaboration-cursor__caret").forEach((caret) => caret.remove());
    return [...editor.children].map((e) => e.textContent);`);

async function openSharedNote(session) {
  await click(session, testId("nav-notes"));
  await waitForVisiblePages(session, ["notes"]);
  await waitFor("the shared note in the library", async () => {
    await session.execute("window.dispatchEvent(new Event('focus'));");
    const item = await session.execute(
      `return [...document.querySelectorAll(".note-item__open")].find((e) => e.textContent.includes("Shared plan")) ?? null;`,
    );
    if (!item) return false;
    await session.post(`/element/${item[ELEMENT]}/click`);
    return true;
  });
  await waitFor("the live editor", () =>
    session.execute(`return !!document.querySelector('${testId("note-editor")}[contenteditable="true"]');`),
  );
}

/** Puts the caret at the start or the end of the editor's first paragraph. */
const placeCaret = (session, atEnd) =>
  session.execute(
    `const editor = document.querySelector('${testId("note-editor")}');
     const paragraph = editor.querySelector("p");
     editor.focus();
     const range = document.createRange();
     range.selectNodeContents(paragraph);
     range.collapse(!arguments[0]);
     const selection = getSelection();
     selection.removeAllRanges();
     selection.addRange(range);`,
    [atEnd],
  );

describe("one note edited in two windows at once", () => {
  let backend;
  let collab;
  let first;
  let second;
  let a;
  let b;

  before(async () => {
    backend = await startFakeBackend([ACCOUNT]);
    collab = await startCollabServer(backend.url);
    first = await startRig([], { backend: collab });
    second = await startRig([], { backend: collab });
    a = await first.start();
    b = await second.start();
    for (const session of [a, b]) {
      await signInFromGate(session, ACCOUNT);
      await waitForSessionState(session, "signed-in");
    }
  });

  after(async () => {
    await first?.stop();
    await second?.stop();
    await collab?.stop();
    await backend?.stop();
  });

  it("seeds the shared document once and shows the same note in both windows", async () => {
    const now = Date.now();
    const saved = await a.invoke("note_save", {
      note: {
        id: NOTE_ID,
        title: "Shared plan",
        body: "Meet at noon",
        blocks: [{ id: "b1", type: "markdown", props: { text: "Meet at noon" } }],
        schemaVersion: 1,
        createdAt: now,
        updatedAt: now,
        tags: [],
        sharedWith: [
          {
            shareId: "s1",
            userId: "u-friend",
            email: "friend@example.com",
            displayName: "Friend",
            role: "editor",
            status: "accepted",
          },
        ],
      },
    });
    assert.equal(saved.ok, true, JSON.stringify(saved.value));
    await waitFor("the note on the second device", async () =>
      ((await b.invoke("notes_list")).value ?? []).some((note) => note.id === NOTE_ID),
    );
    await openSharedNote(a);
    await waitFor("the first window's content", async () => (await editorText(a)).join("") === "Meet at noon");
    await openSharedNote(b);
    await waitFor("the second window's content", async () => (await editorText(b)).join("") === "Meet at noon");
    assert.deepEqual(collab.text(NOTE_ID), ["Meet at noon"]);
  });

  it("brings both people's typing to both windows and the backend", async () => {
    await placeCaret(a, true);
    await typeKeys(a, ", by the lake");
    await placeCaret(b, false);
    await typeKeys(b, "Tuesday: ");
    const expected = "Tuesday: Meet at noon, by the lake";
    await waitFor(
      "both windows to agree",
      async () => (await editorText(a)).join("") === expected && (await editorText(b)).join("") === expected,
    );
    assert.deepEqual(collab.text(NOTE_ID), [expected]);
    await waitFor(
      "the other person in each window",
      async () => (await isPresent(a, testId("collab-presence"))) && (await isPresent(b, testId("collab-presence"))),
    );
    // Each window saved what it shows through the ordinary note save as well.
    await waitFor("the edit saved on both devices", async () => {
      const [left, right] = await Promise.all([a.invoke("notes_list"), b.invoke("notes_list")]);
      const body = (answer) => answer.value?.find((note) => note.id === NOTE_ID)?.body;
      return body(left) === expected && body(right) === expected;
    });
  });
});
