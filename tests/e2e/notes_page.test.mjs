// The Notes page in the real window: what the editor relies on in this web
// view, a note with a heading, a list, a table, an image and a file written as
// a person would and reopened after a restart, the time to open a long note and
// to type in it, and pictures of the library and the editor in light and dark.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { visibleMainWindows, waitFor } from "./harness.mjs";
import { decodeXwd, encodePng } from "./png.mjs";
import { click, isPresent, KEYS, pressKeys, testId, typeInto, typeKeys, waitForSessionState, waitForVisiblePages } from "./page.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { closeSettings, openSettingsSection } from "./settings.mjs";

const SHOTS = process.env.ZINTRA_SHOTS || tmpdir();
const ACCOUNT = {
  email: "notes-page@example.com",
  password: PASSWORD,
  displayName: "Notes page",
};
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const FRIEND = {
  email: "notes-friend@example.com",
  password: PASSWORD,
  displayName: "Notes friend",
};
const TITLE = "Field notes";

async function picture(rig, name) {
  const env = { PATH: process.env.PATH, DISPLAY: rig.home.env.DISPLAY };
  const [windowId] = await visibleMainWindows(env.DISPLAY);
  const dump = execFileSync("xwd", ["-silent", "-id", windowId], {
    env,
    maxBuffer: 64 * 1024 * 1024,
  });
  const { width, height, rgb } = decodeXwd(dump);
  writeFileSync(join(SHOTS, `${name}.png`), encodePng(width, height, rgb));
}

async function setTheme(session, dark) {
  await openSettingsSection(session, "ui");
  await click(session, `${testId("settings-appearance")} [role="radiogroup"] [role="radio"]:nth-child(${dark ? 2 : 1})`);
  await waitFor("the theme", async () => (await session.execute("return document.documentElement.classList.contains('dark');")) === dark);
  await closeSettings(session);
}

async function clickText(session, selector, text) {
  await waitFor(`${selector} "${text}" to take a click`, async () => {
    const element = await session.execute(
      `return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1]) && e.getClientRects().length > 0) ?? null;`,
      [selector, text],
    );
    if (!element) return false;
    await session.post(`/element/${element[ELEMENT]}/click`);
    return true;
  });
}

async function listedNotes(session) {
  const answer = await session.invoke("notes_list");
  assert.equal(answer.ok, true, JSON.stringify(answer.value));
  return answer.value;
}

async function openNotesPage(session) {
  if (!(await isPresent(session, testId("page-notes")))) await click(session, testId("nav-notes"));
  await waitForVisiblePages(session, ["notes"]);
  await waitFor("the notes to load", () =>
    session.execute(`return document.querySelector('${testId("page-notes")}')?.dataset.loaded === "true";`),
  );
}

/** Runs an async script in the page and returns what it resolves with. */
const inPage = (session, body, args = []) =>
  session.post("/execute/async", {
    script: `const done = arguments[arguments.length - 1]; (async () => { ${body} })().then(done, (e) => done({ error: String(e) }));`,
    args,
  });

/**
 * Drops files onto the element as a drag from the desktop does; `makeFiles` is page
 * script that fills the DataTransfer `transfer` from `arguments[1]`.
 */
function dropInPage(session, selector, files, makeFiles) {
  return inPage(
    session,
    `const target = document.querySelector(arguments[0]);
     const transfer = new DataTransfer();
     ${makeFiles}
     const box = target.getBoundingClientRect();
     const at = { clientX: box.left + 10, clientY: box.bottom - 4, bubbles: true, cancelable: true, dataTransfer: transfer };
     target.dispatchEvent(new DragEvent("dragover", at));
     target.dispatchEvent(new DragEvent("drop", at));
     return true;`,
    [selector, files],
  );
}

/** Drops the files, made in the page from the given parts. */
function dropFiles(session, selector, files) {
  return dropInPage(
    session,
    selector,
    files,
    `for (const f of arguments[1]) {
       const bytes = Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0));
       transfer.items.add(new File([bytes], f.name, { type: f.type }));
     }`,
  );
}

/** The bytes of a large test file: a PDF header, then a pattern that shows any byte moved or lost. */
function largeFileBytes(size) {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i += 1) bytes[i] = (i * 31 + (i >> 11)) & 255;
  bytes.set(new TextEncoder().encode("%PDF-1.4\n"));
  return bytes;
}

/** Drops files of the given sizes, made in the page by the function above. */
function dropLargeFiles(session, selector, files) {
  return dropInPage(
    session,
    selector,
    files,
    `const largeFileBytes = ${largeFileBytes};
     for (const f of arguments[1]) transfer.items.add(new File([largeFileBytes(f.size)], f.name, { type: "application/pdf" }));`,
  );
}

const columnWidths = (session) =>
  session.execute(
    `return [...document.querySelector('${testId("note-editor")} table tr').children].map((c) => Math.round(c.getBoundingClientRect().width));`,
  );

const pointer = (session, actions) =>
  session.post("/actions", { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }] });

/** Drags the first column's right edge 80 pixels wider: the other columns keep their widths while dragging and after. */
async function resizeFirstColumn(session) {
  const before = await columnWidths(session);
  const edge = await session.execute(
    `const r = document.querySelector('${testId("note-editor")} table th').getBoundingClientRect(); return { x: Math.round(r.right - 2), y: Math.round(r.top + r.height / 2) };`,
  );
  const at = (dx, duration = 60) => ({ type: "pointerMove", origin: "viewport", x: edge.x + dx, y: edge.y, duration });
  await pointer(session, [at(-1), at(0), { type: "pointerDown", button: 0 }, at(40), at(80)]);
  const during = await columnWidths(session);
  await pointer(session, [{ type: "pointerUp", button: 0 }]);
  assert.ok(Math.abs(during[0] - (before[0] + 80)) <= 2, `dragged ${before} to ${during}`);
  assert.deepEqual(during.slice(1), before.slice(1));
  const stored = await waitFor("every column's width to be stored", async () => {
    const note = (await listedNotes(session)).find((n) => n.title === TITLE);
    const widths = note?.blocks?.find((b) => b.type === "table")?.props?.colwidths;
    return widths?.length === 4 && widths.every((w) => typeof w === "number") && widths[0] > before[0] + 40 ? widths : null;
  });
  stored.slice(1).forEach((width, i) => assert.ok(Math.abs(width - before[i + 1]) <= 2, `stored ${stored} against ${before}`));
  assert.deepEqual((await columnWidths(session)).slice(1), before.slice(1));
}

// A 2 by 2 PNG, and a picture large enough to be seen in the screenshots.
const PNG = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGNkYPjPwMDAxMDAwMDAAAAmAAO1rEr0AAAAAElFTkSuQmCC";
const MAP_PNG = (() => {
  const [width, height] = [360, 150];
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y += 1)
    for (let x = 0; x < width; x += 1) rgb.set([90 + (x % 60), 130 + ((x + y) % 70), 110 + (y % 50)], (y * width + x) * 3);
  return Buffer.from(encodePng(width, height, rgb)).toString("base64");
})();
const PDF = Buffer.from("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n").toString("base64");

describe("the notes page in the real window", () => {
  let rig;
  let session;

  before(async () => {
    ({ rig, session } = await startSignedIn([ACCOUNT, FRIEND]));
  });

  after(async () => {
    await rig?.stop();
  });

  it("has the web view services the editor relies on", async () => {
    const found = await inPage(
      session,
      `const result = {};
       result.indexedDB = await new Promise((resolve) => {
         const open = indexedDB.open("zintra-probe", 1);
         open.onupgradeneeded = () => open.result.createObjectStore("s");
         open.onerror = () => resolve("open failed");
         open.onsuccess = () => {
           const tx = open.result.transaction("s", "readwrite");
           tx.objectStore("s").put(new Blob(["kept"], { type: "text/plain" }), "k");
           tx.oncomplete = () => resolve("ok");
           tx.onerror = () => resolve("write failed");
         };
       });
       const url = URL.createObjectURL(new Blob([Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0))], { type: "image/png" }));
       result.blobUrl = await new Promise((resolve) => { const img = new Image(); img.onload = () => resolve(img.naturalWidth === 2 ? "ok" : "wrong size"); img.onerror = () => resolve("load failed"); img.src = url; });
       result.dataTransferFiles = (() => { const t = new DataTransfer(); t.items.add(new File(["x"], "a.txt", { type: "text/plain" })); return t.files.length === 1 && t.types.includes("Files") ? "ok" : "missing"; })();
       result.clipboardApi = typeof navigator.clipboard?.writeText === "function" && typeof navigator.clipboard?.read === "function" ? "present" : "missing";
       result.fileInput = (() => { const input = document.createElement("input"); input.type = "file"; return typeof input.showPicker === "function" || typeof input.click === "function" ? "ok" : "missing"; })();
       return result;`,
      [PNG],
    );
    console.log("web view services:", JSON.stringify(found));
    assert.equal(found.indexedDB, "ok");
    assert.equal(found.blobUrl, "ok");
    assert.equal(found.dataTransferFiles, "ok");
  });

  it("writes a note with a heading, a list, a table, an image and a file", async () => {
    await openNotesPage(session);
    if (await isPresent(session, ".pane-hint")) await clickText(session, ".pane-hint button", "Dismiss");
    await picture(rig, "notes-library-empty-light");
    await click(session, testId("notes-new"));
    await waitFor("the note page", () => isPresent(session, testId("note-page")));
    await typeInto(session, testId("note-title"), TITLE);
    await click(session, testId("note-editor"));
    await typeKeys(session, "## Trail");
    await pressKeys(session, KEYS.enter);
    await typeKeys(session, "- boots");
    await pressKeys(session, KEYS.enter);
    await typeKeys(session, "water");
    await pressKeys(session, KEYS.enter);
    await pressKeys(session, KEYS.enter);
    await typeKeys(session, "/tab");
    await waitFor("the slash menu", () => isPresent(session, ".note-menu"));
    await pressKeys(session, KEYS.enter);
    await waitFor("the table", () => isPresent(session, `${testId("note-editor")} table`));
    await typeKeys(session, "Day");
    await click(session, ".table-handle--column");
    await waitFor("a fourth column", () =>
      session.execute(`return document.querySelector('${testId("note-editor")} table tr').children.length === 4;`),
    );
    await resizeFirstColumn(session);
    await dropFiles(session, ".note-editor", [
      { name: "map.png", type: "image/png", base64: MAP_PNG },
      { name: "permit.pdf", type: "application/pdf", base64: PDF },
    ]);
    await waitFor("the image to show", () =>
      session.execute(`return !!document.querySelector('${testId("note-editor")} .note-image img');`),
    );
    await waitFor("the file to settle", () =>
      session.execute(`return [...document.querySelectorAll('.note-file__status')].some((e) => !e.textContent.includes("Uploading"));`),
    );
    const saved = await waitFor("the note to be saved with its blocks", async () => {
      const note = (await listedNotes(session)).find((n) => n.title === TITLE);
      const types = note?.blocks?.map((b) => b.type) ?? [];
      return types.includes("table") && types.includes("image") ? note : null;
    });
    assert.match(saved.body, /^## Trail/m);
    assert.match(saved.body, /^- boots\n- water/m);
    assert.match(saved.body, /^\| Day \|  \|  \|  \|$/m);
    assert.equal(saved.schemaVersion, 1);
    await picture(rig, "note-editor-light");
    await setTheme(session, true);
    await picture(rig, "note-editor-dark");
    await clickText(session, ".note-page__back", "Back");
    await waitFor("the library", () => isPresent(session, ".notes-sidebar"));
    await picture(rig, "notes-library-dark");
    await setTheme(session, false);
    await picture(rig, "notes-library-light");
  });

  it("shows the same note after a restart", async () => {
    session = await rig.restart();
    await waitForSessionState(session, "signed-in");
    await openNotesPage(session);
    await clickText(session, ".note-item__title", TITLE);
    await waitFor("the note page", () => isPresent(session, testId("note-page")));
    await waitFor("the note's content", () => session.execute(`return !!document.querySelector('${testId("note-editor")} h2');`)).catch(
      async (error) => {
        console.log("STORED", JSON.stringify((await listedNotes(session)).find((n) => n.title === TITLE)));
        throw error;
      },
    );
    await waitFor("the note's content", () =>
      session.execute(`
        const editor = document.querySelector('${testId("note-editor")}');
        return !!editor && !!editor.querySelector("h2") && editor.querySelectorAll("ul li").length === 2 && !!editor.querySelector("table") && !!editor.querySelector(".note-image img");`),
    );
    assert.equal(await session.execute(`return document.querySelector('${testId("note-editor")} h2').textContent;`), "Trail");
  });

  it("moves a list item above the heading with its handle", async () => {
    const water = await session.execute(
      `return [...document.querySelectorAll('${testId("note-editor")} li')].find((e) => e.textContent === "water");`,
    );
    await session.post("/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [{ type: "pointerMove", origin: water, x: 0, y: 0 }],
        },
      ],
    });
    const handle = await waitFor("the block handle", () => session.execute("return document.querySelector('.block-handle');"));
    const heading = await session.execute(`return document.querySelector('${testId("note-editor")} h2');`);
    await session.post("/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [
            { type: "pointerMove", origin: handle, x: 0, y: 0 },
            { type: "pointerDown", button: 0 },
            { type: "pointerMove", origin: handle, x: 0, y: -20, duration: 50 },
            {
              type: "pointerMove",
              origin: heading,
              x: 0,
              y: -12,
              duration: 50,
            },
            { type: "pointerUp", button: 0 },
          ],
        },
      ],
    });
    await waitFor("the item above the heading", () =>
      session.execute(
        `const first = document.querySelector('${testId("note-editor")}').firstElementChild; return first.tagName === "UL" && first.textContent === "water";`,
      ),
    );
    const saved = await waitFor("the new order to be saved", async () => {
      const note = (await listedNotes(session)).find((n) => n.title === TITLE);
      return note?.body.startsWith("- water") ? note : null;
    });
    assert.match(saved.body, /^- water\n\n## Trail\n\n- boots/);
  });

  it("shares the note with a second account from its options", async () => {
    await click(session, '.note-page__options [aria-label="More options"]');
    await waitFor("the options menu", () => isPresent(session, ".note-page__menu"));
    // The item closes its menu as it opens the dialog.
    await session.execute(
      `[...document.querySelectorAll('.note-page__menu [role="menuitem"]')].find((e) => e.textContent === "Share…").click();`,
    );
    await waitFor("the share dialog", () => isPresent(session, testId("share-dialog")));
    await typeInto(session, testId("share-email"), FRIEND.email);
    await click(session, testId("share-invite"));
    await waitFor("the invited person", () =>
      session.execute(
        `return [...document.querySelectorAll('${testId("share-participant")}')].some((e) => e.textContent.includes("Pending"));`,
      ),
    );
    const shares = await session.invoke("shares_list", { collection: null });
    assert.equal(shares.ok, true, JSON.stringify(shares.value));
    const note = (await listedNotes(session)).find((n) => n.title === TITLE);
    assert.ok(
      shares.value.some((share) => share.objectId === note.id && share.collection === "notes" && share.recipient.email === FRIEND.email),
    );
    await click(session, testId("share-done"));
    await waitFor("the dialog to close", async () => !(await isPresent(session, testId("share-dialog"))));
  });

  it("files the note in a new project and shows the project on the note", async () => {
    await click(session, '.note-page__options [aria-label="More options"]');
    await waitFor("the options menu", () => isPresent(session, ".note-page__menu"));
    await session.execute(
      `[...document.querySelectorAll('.note-page__menu [role="menuitem"]')].find((e) => e.textContent === "Move to folder…").click();`,
    );
    await waitFor("the move dialog", () => isPresent(session, testId("move-dialog")));
    await click(session, testId("move-new-folder"));
    await typeInto(session, testId("move-new-name"), "Hiking");
    await click(session, testId("move-here"));
    await waitFor("the move dialog to close", async () => !(await isPresent(session, testId("move-dialog"))));
    await waitFor(
      "the project on the note",
      async () => (await session.execute("return document.querySelector('.note-page__folder')?.textContent ?? null;")) === "Hiking",
    );
  });

  it("uploads a file of 20 MiB and reads it back intact, and refuses one over 25 MiB itself", async () => {
    const size = 20 * 1024 * 1024 + 1;
    await dropLargeFiles(session, ".note-editor", [
      { name: "survey.pdf", size },
      { name: "archive.pdf", size: 25 * 1024 * 1024 + 1 },
    ]);
    const statusOf = (name) =>
      session.execute(
        `return [...document.querySelectorAll(".note-file")].find((e) => e.querySelector(".note-file__name")?.textContent === arguments[0])?.querySelector(".note-file__status")?.textContent ?? null;`,
        [name],
      );
    const status = await waitFor(
      "the large file's upload to settle",
      async () => {
        const text = await statusOf("survey.pdf");
        return text && !text.includes("Uploading") ? text : null;
      },
      60_000,
    );
    assert.equal(status, "PDF · 20 MB");
    assert.equal(await statusOf("archive.pdf"), "This file is over the 25 MB limit.");

    const listed = await session.invoke("attachment_list");
    assert.equal(listed.ok, true, JSON.stringify(listed.value));
    const uploaded = listed.value.filter((meta) => meta.fileName === "survey.pdf");
    assert.equal(uploaded.length, 1);
    assert.equal(uploaded[0].sizeBytes, size);
    const download = await session.invoke("attachment_download", { id: uploaded[0].id });
    assert.equal(download.ok, true, String(download.value).slice(0, 200));
    assert.ok(
      Buffer.from(download.value.dataBase64, "base64").equals(largeFileBytes(size)),
      "the downloaded bytes differ from the uploaded ones",
    );
  });

  it("opens a note of 20,000 words at once and keeps up with typing in it", async () => {
    const paragraphs = Array.from({ length: 400 }, (_, i) => Array.from({ length: 50 }, (_, j) => `word${(i * 50 + j) % 997}`).join(" "));
    const now = Date.now();
    const answer = await session.invoke("note_save", {
      note: {
        id: "n-long",
        title: "Long read",
        body: paragraphs.join("\n\n"),
        createdAt: now,
        updatedAt: now,
        tags: [],
      },
    });
    assert.equal(answer.ok, true, JSON.stringify(answer.value));
    await openNotesPage(session);
    if (await isPresent(session, testId("note-page"))) await clickText(session, ".note-page__back", "Back");
    // The window looks at the stored notes again when it gains the focus.
    await session.execute("window.dispatchEvent(new Event('focus'));");
    await waitFor("the long note in the library", () =>
      session.execute(`return [...document.querySelectorAll(".note-item__title")].some((e) => e.textContent.includes("Long read"));`),
    );
    // Three openings, as a busy machine slows some of them; the quickest shows what the page needs.
    const openings = [];
    for (let round = 0; round < 3; round += 1) {
      if (round > 0) {
        await clickText(session, ".note-page__back", "Back");
        await waitFor("the library", () => isPresent(session, ".note-item__open"));
      }
      openings.push(
        await inPage(
          session,
          `const start = performance.now();
           [...document.querySelectorAll(".note-item__open")].find((e) => e.textContent.includes("Long read")).click();
           for (;;) {
             await new Promise((r) => requestAnimationFrame(r));
             const editor = document.querySelector('${testId("note-editor")}');
             if (editor && editor.querySelectorAll("p").length >= 400) return performance.now() - start;
           }`,
        ),
      );
    }
    const openMs = Math.min(...openings);
    console.log(`opening a note of 20,000 words: ${openings.map((ms) => ms.toFixed(0)).join(", ")} ms (quickest ${openMs.toFixed(0)})`);
    // The aim is half a second (met at about 0.25 to 0.45 s on this machine at rest); the test fails
    // only at twice that, so that a machine busy with other builds does not fail it.
    assert.ok(openMs < 1000, `opening took ${openMs} ms`);
    await session.execute(`
      const editor = document.querySelector('${testId("note-editor")}');
      const last = editor.querySelectorAll("p")[200];
      const range = document.createRange(); range.selectNodeContents(last); range.collapse(false);
      editor.focus(); const s = getSelection(); s.removeAllRanges(); s.addRange(range);
      window.__keyTimes = [];
      editor.addEventListener("keydown", () => { const t0 = performance.now(); requestAnimationFrame(() => window.__keyTimes.push(performance.now() - t0)); });`);
    await typeKeys(session, " typing along in a long note");
    const times = await waitFor("every keystroke timed", async () => {
      const got = await session.execute("return window.__keyTimes;");
      return got.length >= 28 ? got : null;
    });
    const sorted = [...times].sort((a, b) => a - b);
    const median = sorted[Math.floor(sorted.length / 2)];
    const p90 = sorted[Math.floor(sorted.length * 0.9)];
    console.log(
      `keystroke to next frame in a 20,000-word note: median ${median.toFixed(1)} ms, p90 ${p90.toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms`,
    );
    // The aim is one frame per keystroke; as above, the test fails only at twice that.
    assert.ok(median <= 2000 / 60, `median keystroke ${median} ms`);
    const stored = await waitFor("the typing to be saved", async () => {
      const note = (await listedNotes(session)).find((n) => n.id === "n-long");
      return note?.body.includes("typing along in a long note") ? note : null;
    });
    assert.equal(stored.schemaVersion, 1);
  });

  it("opens a note in a new tab on a middle click", async () => {
    await clickText(session, ".note-page__back", "Back");
    await waitFor("the library", () => isPresent(session, ".note-item__open"));
    const slots = () =>
      session.execute(
        `return [...document.querySelectorAll('${testId("tab-strip")} [aria-label]')].map((e) => e.getAttribute("aria-label"));`,
      );
    const before = await slots();
    assert.ok(!before.some((label) => label.startsWith("Note · Field notes")), before.join(" | "));
    const row = await session.execute(
      `return [...document.querySelectorAll(".note-item__open")].find((e) => e.textContent.includes("Field notes"));`,
    );
    await pointer(session, [
      { type: "pointerMove", origin: row, x: 0, y: 0 },
      { type: "pointerDown", button: 1 },
      { type: "pointerUp", button: 1 },
    ]);
    await waitFor("a new tab with the note", async () => (await slots()).some((label) => label.startsWith("Note · Field notes")));
    await waitFor("the note open in it", () =>
      session.execute(
        `return [...document.querySelectorAll('${testId("note-title")}')].some((e) => e.value === "Field notes" && e.getClientRects().length > 0);`,
      ),
    );
  });
});
