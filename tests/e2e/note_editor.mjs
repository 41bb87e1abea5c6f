// The live note editor as a test drives it: opening a note from the library, reading
// the text its blocks show and placing the caret.
import { waitFor } from "./harness.mjs";
import { click, isPresent, testId, waitForVisiblePages } from "./page.mjs";
import { clickText } from "./screens.mjs";

/** A note whose text is one markdown block, as the live editor opens it, stamped now. */
export function markdownNote(id, title, text) {
  const now = Date.now();
  return {
    id,
    title,
    body: text,
    blocks: [{ id: "b1", type: "markdown", props: { text } }],
    schemaVersion: 1,
    createdAt: now,
    updatedAt: now,
    tags: [],
  };
}

/** The text of each top-level block, without the other person's caret label. */
export const editorText = (session) =>
  session.execute(`
    const editor = document.querySelector('${testId("note-editor")}')?.cloneNode(true);
    if (!editor) return [];
    editor.querySelectorAll(".collaboration-cursor__caret").forEach((caret) => caret.remove());
    return [...editor.children].map((e) => e.textContent);`);

export async function openSharedNote(session, title = "Shared plan") {
  await click(session, testId("nav-notes"));
  await waitForVisiblePages(session, ["notes"]);
  if (await isPresent(session, testId("note-page"))) await clickText(session, ".note-page__back", "Back");
  await waitFor("the shared note in the library", async () => {
    await session.execute("window.dispatchEvent(new Event('focus'));");
    // Found and clicked in one script: the library re-sorts when another window saves,
    // and a driver click aimed at where the note was could open the one now there.
    return session.execute(
      `const item = [...document.querySelectorAll(".note-item__open")].find((e) => e.textContent.includes(arguments[0]));
       item?.click();
       return Boolean(item);`,
      [title],
    );
  });
  await waitFor("the live editor", () =>
    session.execute(`return !!document.querySelector('${testId("note-editor")}[contenteditable="true"]');`),
  );
}

/** Puts the caret at the start or the end of the editor's first paragraph. */
export const placeCaret = (session, atEnd) =>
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
