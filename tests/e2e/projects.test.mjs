// Projects in the real window, used as a person would: a project shared with
// two people gets a task, a note, a link, a date, a deck and a dinner split three ways
// (a finance entry, opened again from its row);
// a second project is made from the keyboard; a third one's tasks are ordered by
// keyboard and by dragging, one nested under another; the task moves there through the
// move dialog, which asks first because two people lose sight of it; and
// everything is the same after a restart. Pictures of the grid and of a
// project in light and dark go to ZINTRA_SHOTS.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import {
  click,
  isPresent,
  KEYS,
  listed,
  pressKeys,
  testId,
  textOf,
  typeInto,
  typeKeys,
  waitForSessionState,
  waitForVisiblePages,
} from "./page.mjs";
import { realServer, shareOnRealServer } from "./backend.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { clickText, picture, setTheme, settle } from "./screens.mjs";

const ACCOUNT = { email: "projects@example.com", password: PASSWORD, displayName: "Projects" };
// The people the project is shared with; accounts of their own on the real server.
const BEA = { email: "bea@example.com", password: PASSWORD, displayName: "Bea" };
const CAL = { email: "cal@example.com", password: PASSWORD, displayName: "Cal" };
const KYOTO = "fo-kyoto";

// The backend's copy of a project its owner shared with two people who accepted.
const sharedProject = {
  id: KYOTO,
  name: "Kyoto trip",
  description: "Ten days in October",
  icon: "✈️",
  color: "sky",
  createdAt: 1_700_000_000_000,
  updatedAt: 1_700_000_000_000,
  sharedWith: [
    { shareId: "sh-bea", userId: "u-bea", email: "bea@example.com", displayName: "Bea", role: "editor", status: "accepted" },
    { shareId: "sh-cal", userId: "u-cal", email: "cal@example.com", displayName: "Cal", role: "editor", status: "accepted" },
  ],
};

async function invokeOk(session, command, args) {
  const answer = await session.invoke(command, args);
  if (!answer.ok) throw new Error(`${command} failed: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

async function openProjectsPage(session) {
  await click(session, testId("nav-folders"));
  await waitForVisiblePages(session, ["folders"]);
}

async function openProject(session, name) {
  if ((await textOf(session, ".project-head__name")) === name) return;
  if (await isPresent(session, testId("project-detail"))) {
    await clickText(session, ".project-head__back", "Back to folders");
  }
  await clickText(session, testId("project-card"), name);
  await waitFor(`${name} to open`, async () => (await textOf(session, ".project-head__name")) === name);
}

async function openTab(session, section) {
  await click(session, testId(`project-tab-${section}`));
  await waitFor(`the ${section} tab`, () => isPresent(session, testId(`project-section-${section}`)));
}

async function submitDialog(session) {
  await click(session, testId("item-dialog-save"));
  await waitFor("the dialog to close", async () => !(await isPresent(session, ".item-dialog")));
}

/** The titles of a project's task rows, steps left out, in the order shown. */
const rowTitles = (session) =>
  session.execute(
    `return [...document.querySelectorAll('${testId("project-section-task")} .task-list__item > .task-row [data-testid="task-title-text"]')].map((e) => e.textContent);`,
  );

/** Drags one task row onto another as the page sees a drag: onto its middle nests, onto its top edge places before. */
function dragRowOnto(session, dragged, target, where) {
  return session.execute(
    `const rows = [...document.querySelectorAll('${testId("project-section-task")} .task-row')];
     const row = (title) => rows.find((r) => r.querySelector('[data-testid="task-title-text"]').textContent === title);
     const [from, to] = [row(arguments[0]), row(arguments[1])];
     const transfer = new DataTransfer();
     from.dispatchEvent(new DragEvent("dragstart", { bubbles: true, dataTransfer: transfer }));
     const box = to.getBoundingClientRect();
     const at = { bubbles: true, cancelable: true, clientX: box.left + 40, clientY: arguments[2] === "top" ? box.top + 2 : box.top + box.height / 2, dataTransfer: transfer };
     to.dispatchEvent(new DragEvent("dragover", at));
     to.dispatchEvent(new DragEvent("drop", at));
     from.dispatchEvent(new DragEvent("dragend", { bubbles: true, dataTransfer: transfer }));`,
    [dragged, target, where],
  );
}

/** The task panel done coming in, for a picture of it. */
const panelDrawn = (session) =>
  waitFor("the panel to come in", () =>
    session.execute(
      `return document.getAnimations().every((a) => a.playState !== "running" || !a.effect?.target?.closest?.('${testId("task-panel")}, .movable-panel, .scrim'));`,
    ),
  );

const memberships = async (session, folderId) =>
  (await listed(session, "folder_items_list"))
    .filter((item) => item.folderId === folderId)
    .map((item) => item.section)
    .sort();

describe("projects in the real window", () => {
  let rig;
  let session;
  let arranged;

  before(async () => {
    ({ rig, session } = await startSignedIn(realServer ? [ACCOUNT, BEA, CAL] : [ACCOUNT]));
    await invokeOk(session, "folder_save", { folder: sharedProject });
    if (realServer) {
      // The real server keeps who shares what in its shares, not in the record the program saves.
      await shareOnRealServer(rig.backendUrl, ACCOUNT, "folders", KYOTO, [BEA, CAL]);
      await waitFor("the project's shares back from the server", async () => {
        const folder = (await listed(session, "folders_list")).find((entry) => entry.id === KYOTO);
        return folder?.sharedWith?.filter((share) => share.status === "accepted").length === 2;
      });
    }
    await invokeOk(session, "flashcard_deck_save", {
      deck: { id: "deck-kana", name: "Kana", description: "", createdAt: 1_700_000_000_000, updatedAt: 1_700_000_000_000 },
    });
  });

  after(async () => {
    await rig?.stop();
  });

  it("fills a shared project with a task, a note, a link, a date, a deck and a dinner split three ways", async () => {
    await openProjectsPage(session);
    await openProject(session, "Kyoto trip");

    await openTab(session, "task");
    await click(session, testId("section-add"));
    await waitFor("the composer", () => isPresent(session, testId("task-composer")));
    await typeInto(session, testId("task-title"), "Book the ryokan");
    await click(session, testId("composer-add"));
    await waitFor(
      "the task row",
      async () => (await textOf(session, `${testId("project-section-task")} [data-testid="task-title-text"]`)) === "Book the ryokan",
    );

    await openTab(session, "link");
    await click(session, testId("section-add"));
    await typeInto(session, testId("link-url"), "https://www.japan-rail-pass.com/calculator");
    await typeInto(session, testId("link-title"), "JR Pass calculator");
    await submitDialog(session);
    await waitFor("the link row", async () => (await textOf(session, testId("link-row")))?.includes("JR Pass calculator"));

    await openTab(session, "date");
    await click(session, testId("section-add"));
    await typeInto(session, testId("date-title"), "Flight out");
    await submitDialog(session);
    await waitFor("the date row", async () => (await textOf(session, testId("date-row")))?.includes("Flight out"));
    // The user is named by their account name among the project's people.
    assert.match(await textOf(session, testId("date-row")), /Projects, Bea, Cal/);

    await openTab(session, "expense");
    await click(session, testId("section-add"));
    // "+ Add expense" opens the finance item form, split between the project's three people.
    await typeInto(session, testId("entry-name"), "Dinner in Gion");
    await typeInto(session, testId("entry-amount"), "90");
    await waitFor("the share", async () => (await textOf(session, ".sheet .field__hint"))?.includes("30.00"));
    await clickText(session, ".sheet .button--primary", "Add item");
    await waitFor("the entry row", async () => (await textOf(session, testId("finance-entry-row")))?.includes("Dinner in Gion"));
    assert.match(await textOf(session, testId("finance-entry-row")), /Split 3 ways/);
    assert.match(await textOf(session, testId("money-balance")), /\+ .*60\.00/);
    const dinner = (await listed(session, "finance_load")).entries.find((entry) => entry.merchant === "Dinner in Gion");
    assert.deepEqual([dinner.amount, dinner.split], [30, { totalAmount: 90, people: 3, myShares: 1 }]);
    // The filed entry opens from its row in the same form.
    await click(session, `${testId("finance-entry-row")} .project-row__open`);
    await waitFor("the entry's form", async () => (await textOf(session, ".sheet"))?.includes("Edit item"));
    await pressKeys(session, KEYS.escape);
    await waitFor("the form to close", async () => !(await isPresent(session, ".sheet")));

    await openTab(session, "deck");
    await click(session, testId("section-add"));
    await clickText(session, ".add-items__row", "Kana");
    await clickText(session, ".item-dialog .button--primary", "Done");
    await waitFor("the deck row", async () => (await textOf(session, testId("project-section-deck")))?.includes("Kana"));

    await openTab(session, "note");
    await click(session, testId("section-add"));
    await waitForVisiblePages(session, ["notes"]);
    await openProjectsPage(session);
    await openProject(session, "Kyoto trip");
    await openTab(session, "note");
    await waitFor("the note card", () => isPresent(session, testId("project-note")));
    await waitFor(
      "every membership saved",
      async () => (await memberships(session, KYOTO)).join() === "date,deck,financeEntry,link,note,task",
    );
  });

  it("shows the grid and the project in light and dark", async () => {
    await clickText(session, testId("project-tab-overview"), "Overview");
    await settle(session, ".projects-page");
    await picture(rig, "project-detail-light");
    await clickText(session, ".project-head__back", "Back to folders");
    await waitFor("the grid", () => isPresent(session, testId("projects-grid")));
    await picture(rig, "projects-grid-light");
    await setTheme(session, true);
    await settle(session, ".projects-page");
    await picture(rig, "projects-grid-dark");
    await openProject(session, "Kyoto trip");
    await settle(session, ".projects-page");
    await picture(rig, "project-detail-dark");
    await setTheme(session, false);
  });

  it("makes a second project from the keyboard", async () => {
    await clickText(session, ".project-head__back", "Back to folders");
    await click(session, testId("new-project"));
    await waitFor("the project form", () => isPresent(session, testId("project-name")));
    await typeKeys(session, "Home");
    await pressKeys(session, KEYS.enter);
    await waitFor("the new project to open", async () => (await textOf(session, ".project-head__name")) === "Home");
  });

  it("arranges a project's tasks from the keyboard and by dragging", async () => {
    await clickText(session, ".project-head__back", "Back to folders");
    await click(session, testId("new-project"));
    await waitFor("the project form", () => isPresent(session, testId("project-name")));
    await typeKeys(session, "Errands");
    await pressKeys(session, KEYS.enter);
    await waitFor("Errands to open", async () => (await textOf(session, ".project-head__name")) === "Errands");
    await openTab(session, "task");
    for (const title of ["Buy stamps", "Post letters", "Return books"]) {
      await click(session, testId("section-add"));
      await waitFor("the composer", () => isPresent(session, testId("task-composer")));
      await typeInto(session, testId("task-title"), title);
      await click(session, testId("composer-add"));
      await waitFor(`${title} in the list`, async () => (await rowTitles(session)).includes(title));
    }
    // New tasks come in membership order; the moves below go by the order shown.
    const [first, second, third] = await rowTitles(session);

    // Alt+Up moves the task with the focus above the one before it, and it keeps the focus.
    await session.execute(
      `[...document.querySelectorAll('${testId("project-section-task")} .task-row__main')].find((e) => e.textContent.includes(arguments[0])).focus();`,
      [third],
    );
    await pressKeys(session, KEYS.alt, KEYS.up);
    await waitFor("the new order", async () => (await rowTitles(session)).join() === [first, third, second].join());
    await waitFor("the moved task to keep the focus", async () =>
      (await session.execute("return document.activeElement?.textContent ?? '';")).includes(third),
    );

    // Dropped on the middle of another row, a task becomes its step; on its top edge, it goes before it.
    await dragRowOnto(session, second, first, "middle");
    await waitFor(`${second} as a step of ${first}`, async () => {
      const tasks = await listed(session, "tasks_list");
      return tasks.find((task) => task.title === second)?.parentId === tasks.find((task) => task.title === first)?.id;
    });
    await waitFor("two rows left", async () => (await rowTitles(session)).join() === [first, third].join());
    await dragRowOnto(session, third, first, "top");
    arranged = [third, first];
    await waitFor(`${third} first`, async () => (await rowTitles(session)).join() === arranged.join());

    // The task's note is rich text kept as Markdown: "- " starts a list.
    await clickText(session, `${testId("project-section-task")} .task-row__main`, third);
    await waitFor("the task panel", () => isPresent(session, testId("task-panel")));
    await clickText(session, ".task-form__adder", "Add a note");
    await waitFor("the caret in the note field", () =>
      session.execute(`return !!document.activeElement?.closest('${testId("task-note")}');`),
    );
    await typeKeys(session, "- stamps");
    await pressKeys(session, KEYS.enter);
    await typeKeys(session, "envelopes");
    await waitFor("the note as a list", async () => {
      const task = (await listed(session, "tasks_list")).find((entry) => entry.title === third);
      return task?.description === "- stamps\n- envelopes";
    });
    assert.equal(await session.execute(`return document.querySelectorAll('${testId("task-note")} li').length;`), 2);
    await panelDrawn(session);
    await picture(rig, "task-note-field-light");
    const closePanel = async () => {
      await pressKeys(session, KEYS.escape);
      await waitFor("the panel to close", async () => !(await isPresent(session, testId("task-panel"))));
    };
    await closePanel();
    await setTheme(session, true);
    await clickText(session, `${testId("project-section-task")} .task-row__main`, third);
    await waitFor(
      "the note shown again",
      async () => (await session.execute(`return document.querySelectorAll('${testId("task-note")} li').length;`)) === 2,
    );
    await panelDrawn(session);
    await picture(rig, "task-note-field-dark");
    await closePanel();
    await setTheme(session, false);
  });

  it("moves the task to the other project after asking, by keyboard", async () => {
    await click(session, testId("nav-tasks"));
    await waitForVisiblePages(session, ["tasks"]);
    await clickText(session, `${testId("page-tasks")} ${testId("task-row")} .task-row__main`, "Book the ryokan");
    await waitFor("the task panel", () => isPresent(session, testId("task-panel")));
    await click(session, `${testId("task-panel")} [aria-label="More options"]`);
    await clickText(session, '.context-menu [role="menuitem"]', "Move to folder…");
    await waitFor("the move dialog", () => isPresent(session, testId("move-dialog")));
    const focusedText = () => session.execute("return document.activeElement?.textContent ?? '';");
    // F6 reaches the list on the current project; the one above it is Home.
    for (let press = 0; press < 6 && !(await focusedText()).includes("Kyoto trip"); press += 1) await pressKeys(session, KEYS.f6);
    assert.match(await focusedText(), /Kyoto trip/);
    await pressKeys(session, KEYS.up);
    await waitFor("Home to have the focus", async () => (await focusedText()).includes("Home"));
    await pressKeys(session, KEYS.enter);
    await waitFor("the question", () => isPresent(session, testId("move-confirm")));
    assert.equal(await textOf(session, ".confirm-dialog__title"), "Move “Book the ryokan” to Home?");
    assert.equal(await textOf(session, ".confirm-dialog__message"), "Bea and Cal will no longer see it.");
    await pressKeys(session, KEYS.enter);
    await waitFor("the dialog to close", async () => !(await isPresent(session, ".move-dialog")));
    assert.equal(await isPresent(session, testId("task-panel")), true);
    const home = (await listed(session, "folders_list")).find((folder) => folder.name === "Home");
    await waitFor("the task filed in Home only", async () => {
      const task = (await listed(session, "tasks_list")).find((entry) => entry.title === "Book the ryokan");
      const filed = (await listed(session, "folder_items_list")).filter((item) => item.section === "task" && item.itemId === task.id);
      return filed.length === 1 && filed[0].folderId === home.id;
    });
  });

  it("shows the same projects after a restart", async () => {
    session = await rig.restart();
    await waitForSessionState(session, "signed-in");
    // The tasks tab comes back with the task it showed.
    await waitFor("the restored task panel", () => isPresent(session, testId("task-panel")));
    await pressKeys(session, KEYS.escape);
    await waitFor("the panel to close", async () => !(await isPresent(session, testId("task-panel"))));
    await openProjectsPage(session);
    await openProject(session, "Kyoto trip");
    assert.match(await textOf(session, testId("money-balance")), /\+ .*60\.00/);
    await openTab(session, "link");
    assert.match(await textOf(session, testId("link-row")), /JR Pass calculator/);
    await openTab(session, "date");
    assert.match(await textOf(session, testId("date-row")), /Flight out/);
    await openTab(session, "note");
    await waitFor("the note card", () => isPresent(session, testId("project-note")));
    await openTab(session, "deck");
    assert.match(await textOf(session, testId("project-section-deck")), /Kana/);
    assert.equal(await isPresent(session, testId("project-tab-task")), true);
    assert.equal(await textOf(session, `${testId("project-tab-task")} .project-tab__count`), "0");
    await openProject(session, "Errands");
    await openTab(session, "task");
    assert.deepEqual(await rowTitles(session), arranged);
    // Today's flashcards widget counts the filed deck's cards.
    await click(session, '.title-bar [aria-label="Dashboard"]');
    await waitForVisiblePages(session, ["today"]);
    await waitFor("the flashcards widget", async () => (await textOf(session, testId("flashcards-widget")))?.includes("cards due now"));
    await session.execute(`document.querySelector('${testId("widget-flashcards")}').scrollIntoView({ block: "center" });`);
    await settle(session, testId("page-today"));
    await picture(rig, "today-flashcards-light");
    await setTheme(session, true);
    await settle(session, testId("page-today"));
    await picture(rig, "today-flashcards-dark");
    await setTheme(session, false);
    await openProjectsPage(session);
    await openProject(session, "Home");
    await openTab(session, "task");
    await waitFor(
      "the moved task",
      async () => (await textOf(session, `${testId("project-section-task")} [data-testid="task-title-text"]`)) === "Book the ryokan",
    );
  });
});
