// The Tasks page in the real window, used as a person would: a list with a
// repeating step that has a category and reminders, an occurrence completed,
// the order switched, a task deleted, the same state after a restart, the inbox's
// first screen kept for the next start, and the reminder in the notification
// centre at a time the test sets. Screenshots of
// the page and the task form in light and dark go to ZINTRA_SHOTS.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import { click, isPresent, KEYS, localToday, pressKeys, rightClick, testId, typeInto, waitForSessionState } from "./page.mjs";
import { serverSession } from "./backend.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { clickText, picture, setTheme, settle } from "./screens.mjs";
import { byTitle, openTasksPage } from "./tasks.mjs";

const ACCOUNT = { email: "tasks-page@example.com", password: PASSWORD, displayName: "Tasks page" };
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

const chipText = (session, id) => session.execute(`return document.querySelector('${testId(id)} .prop-chip__label')?.textContent ?? null;`);

/** Closes the task panel when one is open (a tab keeps the task it showed). */
async function closePanel(session) {
  if (!(await isPresent(session, testId("task-panel")))) return;
  await pressKeys(session, KEYS.escape);
  await waitFor("the panel to close", async () => !(await isPresent(session, testId("task-panel"))));
}

const rowTitles = (session) =>
  session.execute(
    `return [...document.querySelectorAll('${testId("tasks-body")} [data-testid="task-title-text"], ${testId("tasks-body")} [data-testid="list-title-text"]')].map((e) => e.textContent);`,
  );

async function chooseView(session, label) {
  await clickText(session, `${testId("page-tasks")} [role="tab"]`, label);
}

describe("the tasks page in the real window", () => {
  let rig;
  let session;
  let today;

  before(async () => {
    ({ rig, session } = await startSignedIn([ACCOUNT]));
    today = await localToday(session);
  });

  after(async () => {
    await rig?.stop();
  });

  it("files a list with a step from the composer", async () => {
    await openTasksPage(session);
    await waitFor("the empty ledger", () => isPresent(session, testId("tasks-empty")));
    await picture(rig, "tasks-empty-light");
    await click(session, testId("tasks-new"));
    await waitFor("the composer", () => isPresent(session, testId("task-composer")));
    await typeInto(session, testId("task-title"), "Garden");
    await click(session, testId("task-add-step"));
    await typeInto(session, testId("task-step-field"), "Water the plants");
    await pressKeys(session, KEYS.enter);
    await waitFor("the draft step", async () => (await session.execute("return document.querySelectorAll('.task-step').length;")) === 1);
    await click(session, testId("composer-add"));
    await waitFor("the composer to close", async () => !(await isPresent(session, testId("task-composer"))));
    await waitFor("the list in the inbox", async () => (await rowTitles(session)).includes("Garden"));
    const garden = await waitFor("the list to be saved", () => byTitle(session, "Garden"));
    const step = await waitFor("the step to be saved", () => byTitle(session, "Water the plants"));
    assert.equal(step.parentId, garden.id);
  });

  it("makes the step repeat daily, with a category and its own reminders", async () => {
    await clickText(session, '[data-testid="list-row"] .task-row__main', "Garden");
    await waitFor("the task panel", () => isPresent(session, testId("task-panel")));
    await clickText(session, ".task-step__title", "Water the plants");
    await waitFor(
      "the step's panel",
      async () => (await session.execute(`return document.querySelector('${testId("task-title")}')?.value;`)) === "Water the plants",
    );
    await click(session, testId("chip-repeat"));
    await clickText(session, `${testId("chip-repeat-popover")} [role="radio"]`, "Daily");
    await waitFor("the repeat label", async () => (await chipText(session, "chip-repeat")) === "every day");
    await pressKeys(session, KEYS.escape);
    await click(session, testId("chip-category"));
    const categoryName = await waitFor("a category to choose", () =>
      session.execute(
        `return document.querySelector('${testId("chip-category-popover")} .choice-list__row span:not(.cat-chip)')?.textContent ?? null;`,
      ),
    );
    await clickText(session, `${testId("chip-category-popover")} .choice-list__row [role="option"]`, categoryName);
    await clickText(session, ".prop-chip--more", "More properties");
    await clickText(session, '.prop-menu [role="menuitem"]', "Reminders");
    await click(session, testId("chip-reminders"));
    await clickText(session, `${testId("chip-reminders-popover")} [role="radio"]`, "Custom");
    await waitFor("the custom offsets", async () => (await chipText(session, "chip-reminders")) === "15 min, When due");
    await pressKeys(session, KEYS.escape);
    await picture(rig, "task-form-light");
    await pressKeys(session, KEYS.escape);
    await waitFor("the panel to close", async () => !(await isPresent(session, testId("task-panel"))));
    const step = await waitFor("the repeating step to be saved", async () => {
      const saved = await byTitle(session, "Water the plants");
      return saved?.recurrence && saved.categoryId && saved.reminders ? saved : null;
    });
    assert.equal(step.recurrence.frequency, "daily");
    assert.equal(step.scheduledStart, `${today}T09:00`);
    assert.deepEqual(step.reminders.leadMinutes, [15, 0]);
  });

  it("shows the step in today's window under its list, and completes today's occurrence", async () => {
    await chooseView(session, "Today");
    await waitFor("the borrowed list", async () => (await rowTitles(session)).includes("Garden"));
    assert.equal(await session.execute("return document.querySelector('.list-row').classList.contains('is-borrowed');"), true);
    // Outside the inbox a list starts folded.
    await click(session, ".list-row__toggle");
    await waitFor("the step under its list", async () => (await rowTitles(session)).includes("Water the plants"));
    await click(session, `.list-section__steps ${testId("task-row")} ${testId("task-check")}`);
    const completed = await waitFor("today's completion to be saved", async () => {
      const saved = await byTitle(session, "Water the plants");
      return saved?.recurrence?.completions?.length ? saved : null;
    });
    assert.deepEqual(
      completed.recurrence.completions.map((c) => c.date),
      [today],
    );
    assert.equal(completed.status, "todo");
  });

  it("switches the order of today's rows between schedule and newest", async () => {
    for (const [title, preset] of [
      ["Pick up the parcel", "Morning"],
      ["Call the plumber", "Evening"],
    ]) {
      await click(session, testId("tasks-new"));
      await typeInto(session, testId("task-title"), title);
      await click(session, testId("chip-when"));
      await clickText(session, `${testId("chip-when-popover")} .when-picker__shortcuts button`, "Today");
      await clickText(session, `${testId("chip-when-popover")} [role="radio"]`, "Time");
      await clickText(session, `${testId("chip-when-popover")} .when-picker__presets button`, preset);
      await pressKeys(session, KEYS.escape);
      await click(session, testId("composer-add"));
      await waitFor(`the row of ${title}`, async () => (await rowTitles(session)).includes(title));
    }
    const order = async () => (await rowTitles(session)).filter((title) => title === "Call the plumber" || title === "Pick up the parcel");
    await waitFor(
      "schedule order",
      async () => JSON.stringify(await order()) === JSON.stringify(["Pick up the parcel", "Call the plumber"]),
    );
    await click(session, testId("tasks-filters"));
    await clickText(session, `${testId("tasks-filters-popover")} [role="radio"]`, "Newest");
    await pressKeys(session, KEYS.escape);
    assert.deepEqual(await order(), ["Call the plumber", "Pick up the parcel"]);
    await click(session, testId("tasks-filters"));
    await clickText(session, `${testId("tasks-filters-popover")} [role="radio"]`, "Schedule");
    await pressKeys(session, KEYS.escape);
    assert.deepEqual(await order(), ["Pick up the parcel", "Call the plumber"]);
    await settle(session, testId("page-tasks"));
    await picture(rig, "tasks-page-light");
  });

  it("deletes a task from its row's menu", async () => {
    const plumber = await byTitle(session, "Call the plumber");
    await rightClick(session, `[data-task-id="${plumber.id}"] .task-row__main`);
    await clickText(session, '.context-menu [role="menuitem"]', "Delete task");
    await click(session, testId("confirm-accept"));
    await waitFor("the row to go", async () => !(await rowTitles(session)).includes("Call the plumber"));
    await waitFor("the delete to reach the store", async () => (await byTitle(session, "Call the plumber")) === undefined);
  });

  it("paints the page and the form in the dark theme", async () => {
    await setTheme(session, true);
    await settle(session, testId("page-tasks"));
    await picture(rig, "tasks-page-dark");
    await clickText(session, `${testId("task-row")} .task-row__main`, "Water the plants");
    await waitFor("the task panel", () => isPresent(session, testId("task-panel")));
    await settle(session, testId("task-panel"));
    await picture(rig, "task-form-dark");
    await pressKeys(session, KEYS.escape);
    await setTheme(session, false);
  });

  it("shows the same tasks after a restart", async () => {
    session = await rig.restart();
    await waitForSessionState(session, "signed-in");
    await waitFor(
      "the tasks page",
      async () =>
        (await session.execute(`return !!document.querySelector('${testId("page-tasks")}');`)) || (await openTasksPage(session), true),
    );
    await waitFor("the tasks to load", () =>
      session.execute(`return document.querySelector('${testId("page-tasks")}')?.dataset.loaded === "true";`),
    );
    await closePanel(session);
    await chooseView(session, "Today");
    await waitFor("the list and its step", async () => {
      const titles = await rowTitles(session);
      return titles.includes("Garden") && titles.includes("Pick up the parcel") && !titles.includes("Call the plumber");
    });
    const step = await byTitle(session, "Water the plants");
    assert.deepEqual(
      step.recurrence.completions.map((c) => c.date),
      [today],
    );
  });

  // The page keeps the top of its inbox for the next start, which draws it (inert) until the
  // list comes; the list alone decides what stays, here a task another device filed meanwhile.
  it("keeps the inbox's first screen, and at the next start shows the list's rows, another device's task on top", async () => {
    await closePanel(session);
    await chooseView(session, "Inbox");
    const keptTitles = async () => {
      const answer = await session.invoke("tasks_first_screen");
      const kept = answer.ok ? answer.value : null;
      return kept && [...kept.lists.flatMap((entry) => [entry.task, ...entry.steps]), ...kept.rows].map((task) => task.title);
    };
    await waitFor("the first screen to be kept", async () => {
      const [kept, shown] = [await keptTitles(), await rowTitles(session)];
      return kept !== null && kept.length > 0 && JSON.stringify(kept) === JSON.stringify(shown.slice(0, kept.length));
    });

    await rig.session.close();
    const otherDevice = await serverSession(rig.backendUrl, ACCOUNT);
    const now = Date.now();
    const filed = { id: "from-the-laptop", title: "Filed on the laptop", status: "todo", tags: [], createdAt: now, updatedAt: now };
    await otherDevice("PUT", `/v1/workspace/tasks/${filed.id}`, filed);

    session = await rig.start();
    await waitForSessionState(session, "signed-in");
    const firstRowTitle = () =>
      session.execute(
        `return document.querySelector('${testId("tasks-body")} .task-list > .task-list__item [data-testid="task-title-text"]')?.textContent ?? null;`,
      );
    await waitFor("the list's rows", async () => (await firstRowTitle()) === "Filed on the laptop", 30000);
    assert.equal(await isPresent(session, testId("tasks-ahead")), false);
    assert.equal(await session.execute(`return document.querySelector('${testId("page-tasks")}')?.dataset.loaded;`), "true");
    await waitFor("the new first screen to be kept", async () => (await keptTitles())?.includes("Filed on the laptop"));
  });

  it("puts the reminder of tomorrow's occurrence in the notification centre at its time", async () => {
    // The page's clock, moved to 08:46 tomorrow: the step is due at 09:00 with a reminder 15 minutes before.
    await session.execute(
      `
      const RealDate = Date;
      const [y, m, d] = arguments[0].split("-").map(Number);
      const target = new RealDate(y, m - 1, d + 1, 8, 46).getTime();
      const offset = target - RealDate.now();
      class ShiftedDate extends RealDate {
        constructor(...args) { args.length === 0 ? super(RealDate.now() + offset) : super(...args); }
        static now() { return RealDate.now() + offset; }
      }
      window.Date = ShiftedDate;
      window.dispatchEvent(new Event("focus"));`,
      [today],
    );
    // The rows made earlier are due today at preset times, so a run a few minutes before one of them
    // also gets that row's own reminder: only this reminder is looked at.
    const isWaterReminder = (n) => /^ntf-reminder-.+-lead-15$/.test(n.id) && n.title === "Water the plants";
    const notifications = await waitFor("the reminder", async () => {
      const listed = (await session.invoke("notifications_list")).value;
      return listed.some(isWaterReminder) ? listed : null;
    });
    assert.equal(notifications.filter(isWaterReminder).length, 1);
    await waitFor("the unread badge", async () => {
      const unread = (await session.invoke("notifications_list")).value.filter((n) => !n.read).length;
      return (
        (await session.execute(`return document.querySelector('${testId("notification-badge")}')?.textContent ?? null;`)) === String(unread)
      );
    });
    await click(session, testId("notification-bell"));
    await waitFor("the notification centre", () => isPresent(session, testId("notification-centre")));
    const row = await session.execute(`
      const row = [...document.querySelectorAll('${testId("notification-row")}')].find((r) => r.querySelector('.notification-row__title').textContent === "Water the plants");
      return { eyebrow: row.querySelector('.notification-row__eyebrow').textContent, title: row.querySelector('.notification-row__title').textContent, body: row.querySelector('.notification-row__body').textContent };`);
    assert.deepEqual(row, { eyebrow: "Reminder", title: "Water the plants", body: "Water the plants is scheduled in 15m: today 9:00 AM." });
    await picture(rig, "notification-centre-light");
    await clickText(session, testId("notification-row"), "Water the plants");
    await waitFor(
      "the reminder to be read",
      async () => (await session.invoke("notifications_list")).value.find(isWaterReminder)?.read === true,
    );
  });
});
