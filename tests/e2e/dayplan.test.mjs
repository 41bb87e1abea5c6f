// The day's planning in the real window, used as a person would: a scheduling
// zone and a time block made on the calendar (the block named in its panel and
// moved with the keyboard), a habit created on the Habits page and checked on
// Today with its streak counted, and all of it the same after a restart; against
// the real server, the day's briefing its assistant wrote from the day's tasks.
// Screenshots of Today, the calendar's week and the habits, light and dark, go
// to ZINTRA_SHOTS.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { providerReceived, realAssistant, scriptProvider } from "./backend.mjs";
import { waitFor } from "./harness.mjs";
import {
  click,
  isPresent,
  KEYS,
  listed,
  localToday,
  pressKeys,
  testId,
  textOf,
  typeInto,
  waitForSessionState,
  waitForVisiblePages,
} from "./page.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { clickText, picture, setTheme, settle } from "./screens.mjs";

const ACCOUNT = { email: "dayplan@example.com", password: PASSWORD, displayName: "Day plan" };
const ALT = "\uE00A";

const loaded = (session, page) =>
  waitFor(`the ${page} page to load`, () =>
    session.execute(`return document.querySelector('${testId(`page-${page}`)}')?.dataset.loaded === "true";`),
  );

async function openCalendar(session) {
  await click(session, testId("nav-calendar"));
  await waitForVisiblePages(session, ["calendar"]);
  await loaded(session, "calendar");
}

async function openToday(session) {
  await click(session, '.title-bar [aria-label="Dashboard"]');
  await waitForVisiblePages(session, ["today"]);
  await loaded(session, "today");
}

const habitsCount = (session) =>
  session.execute(`return document.querySelector('${testId("widget-habits")} .w-figure__value')?.textContent ?? null;`);

const minutes = (time) => Number(time.slice(0, 2)) * 60 + Number(time.slice(3, 5));

describe("planning the day in the real window", () => {
  let rig;
  let session;
  let today;

  before(async () => {
    ({ rig, session } = await startSignedIn([ACCOUNT]));
    today = await localToday(session);
    await clickText(session, ".pane-hint button", "Dismiss");
  });

  after(async () => {
    await rig?.stop();
  });

  it("makes a zone on the calendar that tints the week", async () => {
    await openCalendar(session);
    assert.equal(await session.execute(`return document.querySelector('${testId("page-calendar")}').dataset.view;`), "week");
    await click(session, testId("calendar-zones"));
    await click(session, testId("zones-add"));
    await typeInto(session, testId("zone-name"), "Deep focus");
    await click(session, `${testId("zone-form")} [role="radio"][aria-label="Sage"]`);
    await click(session, testId("zone-save"));
    await waitFor("the zone's card", () => isPresent(session, testId("zone-card")));
    await pressKeys(session, KEYS.escape);
    await waitFor(
      "the panel to close",
      async () => !(await isPresent(session, testId("zone-form"))) && !(await isPresent(session, testId("zone-card"))),
    );
    await waitFor(
      "the zone on the weekdays",
      async () => (await session.execute(`return document.querySelectorAll('${testId("cal-zone")}').length;`)) === 5,
    );
    const [zone] = await waitFor("the zone to be saved", async () => {
      const zones = await listed(session, "zones_list");
      return zones.length === 1 ? zones : null;
    });
    assert.equal(zone.label, "Deep focus");
    assert.equal(zone.color, "sage");
    assert.deepEqual(zone.daysOfWeek, [1, 2, 3, 4, 5]);
  });

  it("makes a time block by clicking on empty time, names it, and moves it with the keyboard", async () => {
    const column = `.cal-col[data-date="${today}"]`;
    await click(session, column);
    await waitFor("the new task's panel", () => isPresent(session, testId("task-panel")));
    await typeInto(session, testId("task-title"), "Write the plan");
    await pressKeys(session, KEYS.enter);
    await pressKeys(session, KEYS.escape);
    await waitFor("the panel to close", async () => !(await isPresent(session, testId("task-panel"))));
    const made = await waitFor("the block to be saved", async () =>
      (await listed(session, "tasks_list")).find((task) => task.title === "Write the plan"),
    );
    assert.equal(made.estimatedMinutes, 30);
    assert.ok(made.scheduledStart.startsWith(`${today}T`), made.scheduledStart);
    await waitFor("the block on the grid", () => isPresent(session, `${column} ${testId("cal-block")}[data-task-id="${made.id}"]`));

    // From the top of the day, the cursor walks down to the block in quarter hours; Alt+Down moves it.
    const start = minutes(made.scheduledStart.slice(11));
    await session.execute(`document.querySelector(arguments[0]).focus();`, [column]);
    await pressKeys(session, KEYS.home);
    for (let step = 0; step < start / 15; step += 1) await pressKeys(session, KEYS.down);
    await waitFor("the block under the cursor", () => isPresent(session, `${column} .cal-block.is-current`));
    await pressKeys(session, ALT, KEYS.down);
    const moved = await waitFor("the move to be saved", async () => {
      const task = (await listed(session, "tasks_list")).find((each) => each.id === made.id);
      return task && task.scheduledStart !== made.scheduledStart ? task : null;
    });
    assert.equal(minutes(moved.scheduledStart.slice(11)), start + 15);
    assert.equal(moved.scheduleFlexibility, "fixed");
    assert.equal(moved.estimatedMinutes, 30);
    await session.execute("document.activeElement.blur();");
    await settle(session, testId("page-calendar"));
    await picture(rig, "calendar-week-light");
  });

  it("creates a habit and checks it on Today, where its streak starts", async () => {
    let order;
    let before;
    await openToday(session);
    await click(session, `${testId("widget-habits")} .tile__open`);
    await waitForVisiblePages(session, ["habits"]);
    await loaded(session, "habits");
    await click(session, testId("habit-new"));
    await typeInto(session, testId("habit-name"), "Evening walk");
    await clickText(session, '.habit-editor [role="radio"]', "Evening");
    await click(session, testId("habit-submit"));
    await waitFor("the habit's row", () => isPresent(session, testId("habit-row")));
    assert.equal(await session.execute(`return document.querySelector('${testId("habit-streak")}').textContent;`), "—");

    // On Today the habits widget is made large, which lists each habit with its check.
    await openToday(session);
    await click(session, testId("today-customize"));
    await click(session, `${testId("widget-habits")} .tile__size[title="Large"]`);
    // A focused tile moves one place with Arrow Left.
    order = () => session.execute("return [...document.querySelectorAll('[data-tile]')].map((tile) => tile.dataset.tile);");
    before = await order();
    await session.execute(`document.querySelector('${testId("widget-habits")}').focus();`);
    await pressKeys(session, KEYS.left);
    await waitFor("the habits tile a place earlier", async () => (await order()).indexOf("habits") === before.indexOf("habits") - 1);
    await clickText(session, `${testId("page-today")} .today-header button`, "Done");
    await click(session, testId("today-habit-check"));
    await waitFor(
      "the check on Today",
      async () =>
        (await session.execute(`return document.querySelector('${testId("today-habit-check")}').getAttribute("aria-pressed");`)) === "true",
    );
    const [habit] = await waitFor("the check-in to be saved", async () => {
      const habits = await listed(session, "habits_list");
      return habits[0]?.entries?.[today] ? habits : null;
    });
    assert.equal(habit.entries[today].status, "done");

    // Back to its place and size: Arrow Right, then Medium, where the widget counts today's check-ins.
    await click(session, testId("today-customize"));
    await session.execute(`document.querySelector('${testId("widget-habits")}').focus();`);
    await pressKeys(session, KEYS.right);
    await waitFor("the habits tile back in its place", async () => JSON.stringify(await order()) === JSON.stringify(before));
    await click(session, `${testId("widget-habits")} .tile__size[title="Medium"]`);
    await clickText(session, `${testId("page-today")} .today-header button`, "Done");
    await waitFor("today's count on the widget", async () => (await habitsCount(session)) === "1/1");
    await settle(session, testId("page-today"));
    await picture(rig, "today-light");

    await click(session, `${testId("widget-habits")} .tile__open`);
    await waitForVisiblePages(session, ["habits"]);
    await waitFor(
      "the streak",
      async () => (await session.execute(`return document.querySelector('${testId("habit-streak")}')?.textContent;`)) === "1 day",
    );
    await settle(session, testId("page-habits"));
    await picture(rig, "habits-light");
  });

  it("paints Today, the week and the habits in the dark theme", async () => {
    await setTheme(session, true);
    await settle(session, testId("page-habits"));
    await picture(rig, "habits-dark");
    await openToday(session);
    await settle(session, testId("page-today"));
    await picture(rig, "today-dark");
    await openCalendar(session);
    await settle(session, testId("page-calendar"));
    await picture(rig, "calendar-week-dark");
    await setTheme(session, false);
  });

  it("shows the same zone, block and check-in after a restart", async () => {
    session = await rig.restart();
    await waitForSessionState(session, "signed-in");
    await waitFor("a page to show", async () => await session.execute(`return !!document.querySelector('[data-testid^="page-"]');`));
    await openToday(session);
    await waitFor("the habit still counted as done today", async () => (await habitsCount(session)) === "1/1");
    await openCalendar(session);
    await waitFor("the zone and the block", async () =>
      session.execute(
        `return document.querySelectorAll('${testId("cal-zone")}').length === 5 && !!document.querySelector('.cal-col[data-date="${today}"] ${testId("cal-block")}');`,
      ),
    );
    const [block] = (await listed(session, "tasks_list")).filter((task) => task.title === "Write the plan");
    assert.equal(block.scheduleFlexibility, "fixed");
    assert.equal((await listed(session, "zones_list")).length, 1);
  });

  it(
    "shows the briefing the server's assistant wrote from the day's tasks, asked again on refresh",
    { skip: !realAssistant && "the fake backend writes no briefing" },
    async () => {
      const BRIEFING = "One block today: write the plan, then the evening walk.";
      await openToday(session);
      const refresh = `${testId("widget-zintra")} [aria-label="Refresh briefing"]`;
      await waitFor("the briefing's refresh", async () =>
        session.execute(`return document.querySelector('${refresh}')?.disabled === false;`),
      );
      await scriptProvider(rig.backendUrl, [{ text: ["One block today: ", "write the plan, then the evening walk.\n"] }], "oneShot");
      await click(session, refresh);
      await waitFor("the assistant's briefing", async () => (await textOf(session, testId("briefing-text"))) === `“${BRIEFING}”`);
      const asked = (await providerReceived(rig.backendUrl)).filter((body) => !body.tools).at(-1);
      assert.match(JSON.stringify(asked.messages), /Write the plan/);
    },
  );
});
