// Two programs edit one shared note at once in their real windows, against a
// backend whose note collaboration holds a real shared document: the note is
// seeded once, both edits reach both windows and the backend's copy, and each
// window shows the other person.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { startFakeBackend } from "./backend.mjs";
import { startCollabServer } from "./collab_server.mjs";
import { editorText, markdownNote, openSharedNote, placeCaret } from "./note_editor.mjs";
import { waitFor } from "./harness.mjs";
import { isPresent, testId, typeKeys, typeText } from "./page.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";

const ACCOUNT = {
  email: "notes-collab@example.com",
  password: PASSWORD,
  displayName: "Notes collab",
};
const NOTE_ID = "n-shared-plan";
/** Puts the caret `offset` characters into the editor's first paragraph, focusing the editor first if needed. */
const placeCaretAt = (session, offset) =>
  session.execute(
    `const editor = document.querySelector('${testId("note-editor")}');
     if (document.activeElement !== editor) editor.focus();
     const walker = document.createTreeWalker(editor.querySelector("p"), NodeFilter.SHOW_TEXT);
     let left = arguments[0];
     for (let node = walker.nextNode(); node; node = walker.nextNode()) {
       if (left > node.length) {
         left -= node.length;
         continue;
       }
       const range = document.createRange();
       range.setStart(node, left);
       range.collapse(true);
       getSelection().removeAllRanges();
       getSelection().addRange(range);
       return true;
     }
     return false;`,
    [offset],
  );

/** Numbers that look random but are the same on every run. */
function seededRandom(seed) {
  let state = seed;
  return (below) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % below;
  };
}

/** Where a new word goes in a line of words, and the text to type there to keep the words apart. */
function insertion(words, index, word) {
  const offset = words.slice(0, index).join(" ").length;
  return { offset, typed: index === 0 ? `${word} ` : ` ${word}` };
}

function sharedNote(id, title, text) {
  return {
    ...markdownNote(id, title, text),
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
  };
}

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
    ({ rig: first, session: a } = await startSignedIn([], { as: ACCOUNT, backend: collab }));
    ({ rig: second, session: b } = await startSignedIn([], { as: ACCOUNT, backend: collab }));
  });

  after(async () => {
    await first?.stop();
    await second?.stop();
    await collab?.stop();
    await backend?.stop();
  });

  it("seeds the shared document once and shows the same note in both windows", async () => {
    const saved = await a.invoke("note_save", { note: sharedNote(NOTE_ID, "Shared plan", "Meet at noon") });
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
  it("keeps every word typed in the window and by another person typing at once, through a dropped socket and a peer offline", async () => {
    const noteId = "n-typing-race";
    const saved = await a.invoke("note_save", {
      note: sharedNote(noteId, "Typing race", "w0\n\np0"),
    });
    assert.equal(saved.ok, true, JSON.stringify(saved.value));
    await openSharedNote(a, "Typing race");
    await waitFor("the seeded note in the window", async () => (await editorText(a)).join("|") === "w0|p0");
    await waitFor("the seeded note on the backend", () => collab.text(noteId).join("|") === "w0|p0");

    // The window writes words into the first paragraph, the other person into
    // the second, each at random places: each line is then known exactly.
    const random = seededRandom(51);
    const windowWords = ["w0"];
    const peerWords = ["p0"];
    const peer = collab.peer(noteId);
    const peerLine = () => peer.doc.getXmlFragment("default").get(1).get(0);
    let typedWords = 0;
    // The other person keeps about two words ahead of the window, so that their
    // edits arrive all through the window's typing.
    const peerEdit = () => {
      if (peerWords.length > 2 * typedWords + 2) return;
      const word = `p${peerWords.length}`;
      const index = random(peerWords.length + 1);
      const { offset, typed } = insertion(peerWords, index, word);
      peerLine().insert(offset, typed);
      peerWords.splice(index, 0, word);
    };
    // Focusing the editor makes it put its own selection back once; the race
    // starts when the editor has taken in a caret put in place.
    await waitFor("the editor to take in a placed caret", async () => {
      await placeCaretAt(a, 0);
      return a.execute(`return document.querySelector('${testId("note-editor")}').editor.state.selection.from === 1;`);
    });
    const typing = setInterval(peerEdit, 5);
    try {
      for (let n = 1; n <= 60; n += 1) {
        if (n === 15) peer.setOnline(false);
        if (n === 30) peer.setOnline(true);
        if (n === 40) collab.dropConnections(noteId);
        const word = `w${n}`;
        const index = random(windowWords.length + 1);
        const { offset, typed } = insertion(windowWords, index, word);
        assert.equal(await placeCaretAt(a, offset), true, `caret at ${offset} for word ${n} in ${JSON.stringify(await editorText(a))}`);
        await typeText(a, typed);
        windowWords.splice(index, 0, word);
        typedWords = n;
      }
    } finally {
      clearInterval(typing);
    }
    assert.ok(peerWords.length > 100, `the other person made ${peerWords.length - 1} edits`);

    const expected = [windowWords.join(" "), peerWords.join(" ")];
    const peerText = () =>
      peer.doc
        .getXmlFragment("default")
        .toArray()
        .map((element) => element.toString().replace(/<[^>]+>/g, ""));
    await waitFor("the window, the backend and the other person to hold every word in its place", async () => {
      const shown = await editorText(a);
      return [shown, collab.text(noteId), peerText()].every((copy) => copy.join("|") === expected.join("|"));
    });
    await waitFor("the window's save of the same text", async () => {
      const note = (await a.invoke("notes_list")).value?.find((candidate) => candidate.id === noteId);
      return note?.body === expected.join("\n\n");
    });
    peer.stop();
  });
});
