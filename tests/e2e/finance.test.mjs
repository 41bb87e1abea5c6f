// The finance page in the real window: a balance reading, a category renamed and given a
// look, an income, a split expense dated with the calendar and a goal entered with the forms;
// the items table sorted, filtered and trimmed; the chart's brush and the goal's flag dragged;
// a scenario compared and discarded; a past one-off logged in a draft and a snapshot deleted
// after the question; all the same after a restart, and on the Today board; the goal handed
// to the chat from its menu. Pictures of the dashboard and the what-if editor, light and
// dark, go to ZINTRA_SHOTS.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import {
  click,
  dragBy,
  isPresent,
  KEYS,
  listed,
  localToday,
  pressKeys,
  rightClick,
  testId,
  textOf,
  typeInto,
  waitForSessionState,
  waitForVisiblePages,
} from "./page.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { clickText, picture, setTheme, settle } from "./screens.mjs";

const ACCOUNT = {
  email: "money@example.com",
  password: PASSWORD,
  displayName: "Money person",
};
const PAGE = testId("page-finance");

async function openFinance(session) {
  await session.execute(`window.dispatchEvent(new CustomEvent("zintra:navigate", { detail: { page: "finance" } }));`);
  await waitForVisiblePages(session, ["finance"]);
  await waitFor("the finance document to load", () =>
    session.execute(`return document.querySelector('${PAGE}')?.dataset.loaded === "true";`),
  );
}

const tab = (session, label) => clickText(session, `${PAGE} .pill-tabs__option`, label);
const stored = (session) => listed(session, "finance_load");
const sheetGone = (session) => waitFor("the form to close", async () => !(await isPresent(session, ".sheet")));

describe("finance in the real window", () => {
  let rig;
  let session;
  let today;

  before(async () => {
    ({ rig, session } = await startSignedIn([ACCOUNT]));
    await waitForVisiblePages(session, ["today"]);
    await clickText(session, ".pane-hint button", "Dismiss");
    today = await localToday(session);
  });

  after(async () => {
    await rig?.stop();
  });

  it("takes a balance reading, an income, a split expense and a goal from the forms", async () => {
    await openFinance(session);
    await tab(session, "Settings");
    await typeInto(session, testId("reading-amount"), "2500");
    await pressKeys(session, KEYS.enter);
    await waitFor("the reading", () => isPresent(session, testId("finance-reading")));

    await session.execute(`document.querySelector('[aria-label="Edit name, color and icon: Health"]').focus();`);
    await pressKeys(session, KEYS.enter);
    await typeInto(session, testId("category-rename"), "Wellbeing");
    await pressKeys(session, KEYS.enter);
    await waitFor("the renamed category", async () => (await textOf(session, testId("finance-categories")))?.includes("Wellbeing"));
    assert.deepEqual((await stored(session)).settings.hiddenCategories, ["health"]);

    // A colour and an icon for Home are stored as its look; reset drops the look.
    await click(session, '[aria-label="Edit name, color and icon: Home"]');
    await click(session, `${testId("finance-categories")} [role=radio][aria-label="Violet"]`);
    await click(session, `${testId("finance-categories")} [role=radio][aria-label="Star"]`);
    await waitFor("Home's look", async () => {
      const look = (await stored(session)).budgets.find((b) => b.name === "Home");
      return look?.color === "violet" && look.icon === "star";
    });
    await click(session, '[aria-label="Reset to default color and icon: Home"]');
    await waitFor("Home's look to go", async () => !(await stored(session)).budgets.some((b) => b.name === "Home"));

    await tab(session, "Income & Expenses");
    await clickText(session, `${PAGE} button`, "+ Add an item");
    await clickText(session, ".sheet [role=radio]", "Income");
    await clickText(session, ".sheet [role=radio]", "Monthly");
    await typeInto(session, testId("entry-name"), "Salary");
    await typeInto(session, testId("entry-amount"), "3.000,00");
    await pressKeys(session, KEYS.enter);
    await sheetGone(session);

    await click(session, testId("finance-add"));
    await typeInto(session, testId("entry-name"), "Dinner");
    await click(session, testId("entry-date"));
    await clickText(session, ".finance-calendar button", "Tomorrow");
    await waitFor("the picked date", async () => (await textOf(session, testId("entry-date"))) === "Tomorrow");
    // Back to today, so that the dinner falls in this month whatever the date of the run.
    await click(session, testId("entry-date"));
    await clickText(session, ".finance-calendar button", "Today");
    await waitFor("today picked", async () => (await textOf(session, testId("entry-date"))) === "Today");
    await typeInto(session, testId("entry-amount"), "90");
    await session.execute(`document.querySelector('.sheet [role=switch][aria-label="Split expense"]').focus();`);
    await pressKeys(session, " ");
    await waitFor("the people slider", () => isPresent(session, ".sheet input[type=range]"));
    await session.execute(`document.querySelector('.sheet input[type=range]').focus();`);
    await pressKeys(session, KEYS.right);
    await waitFor("the share", async () => (await textOf(session, ".sheet .field__hint"))?.includes("30.00"));
    await clickText(session, ".sheet .button--primary", "Add item");
    await sheetGone(session);

    await tab(session, "Goals");
    await click(session, testId("finance-add-goal"));
    await typeInto(session, testId("goal-name"), "Trip to Lisbon");
    await typeInto(session, testId("goal-target"), "1000");
    await typeInto(session, testId("goal-saved"), "400");
    await typeInto(session, testId("goal-contribution"), "100");
    assert.match(await textOf(session, testId("goal-estimate")), /in about 6 months/);
    await pressKeys(session, KEYS.enter);
    await sheetGone(session);

    const doc = await waitFor("the document to hold everything", async () => {
      const value = await stored(session);
      return value.entries?.length === 2 && value.goals?.length === 1 ? value : null;
    });
    const salary = doc.entries.find((e) => e.merchant === "Salary");
    const dinner = doc.entries.find((e) => e.merchant === "Dinner");
    assert.deepEqual([salary.kind, salary.amount, salary.cadence, salary.nextCharge], ["income", 3000, "monthly", today]);
    assert.deepEqual([dinner.amount, dinner.cadence, dinner.split], [30, "once", { totalAmount: 90, people: 3, myShares: 1 }]);
    assert.equal(dinner.nextCharge, today);
    assert.equal(doc.settings.balanceCheckpoints[0].amount, 2500);
    assert.deepEqual([doc.goals[0].target, doc.goals[0].current, doc.goals[0].monthlyContribution], [1000, 400, 100]);
  });

  it("sorts, filters and trims the columns of Income & Expenses", async () => {
    await tab(session, "Income & Expenses");
    const rowNames = () =>
      session.execute(
        `return [...document.querySelectorAll('${testId("finance-items")} tbody tr td:first-child')].map((td) => td.textContent.trim());`,
      );
    await click(session, testId("finance-filters"));
    await clickText(session, ".finance-filters [role=radio]", "Amount (high → low)");
    await waitFor("the largest amount first", async () => (await rowNames())[0]?.endsWith("Salary"));
    await clickText(session, ".finance-filters button", "Status");
    await waitFor("the status column to go", async () => !(await textOf(session, `${testId("finance-items")} thead`)).includes("Status"));
    assert.deepEqual(
      JSON.parse(await session.execute("return localStorage.getItem('zintra.finance.incomeExpensesColumns');")).status,
      false,
    );
    assert.match(await textOf(session, testId("finance-filters")), /Table filters · 2/);
    // Pictures of the table with its filter panel, light and dark (the theme switch closes the panel).
    for (const dark of [false, true]) {
      await setTheme(session, dark);
      await click(session, testId("finance-filters"));
      await waitFor("the filter panel", () => isPresent(session, ".finance-filters"));
      await settle(session, PAGE);
      await picture(rig, `finance-io-${dark ? "dark" : "light"}`);
      await pressKeys(session, KEYS.escape);
      await waitFor("the panel to close", async () => !(await isPresent(session, ".finance-filters")));
    }
    await setTheme(session, false);
    await clickText(session, `${testId("finance-io")} .pill-tabs__option`, "Expenses");
    await waitFor("the expenses only", async () => {
      const names = await rowNames();
      return names.length === 1 && names[0].endsWith("Dinner");
    });
    assert.match(await textOf(session, testId("finance-io-footer")), /Showing 1 of 2 entries/);
    await clickText(session, `${testId("finance-io")} .pill-tabs__option`, "All");
    await click(session, testId("finance-filters"));
    await clickText(session, ".finance-filters button", "Status");
    await clickText(session, ".finance-filters [role=radio]", "Date (soonest)");
    await pressKeys(session, KEYS.escape);
  });

  it("shows the dashboard, and moves the goal's flag in the what-if editor", async () => {
    await tab(session, "Dashboard");
    await waitFor("the balance line", () => isPresent(session, `${PAGE} ${testId("chart-future")}`));
    assert.match(await textOf(session, testId("finance-month")), /Free/);
    const window = await textOf(session, `${PAGE} ${testId("brush-range")}`);
    await dragBy(session, `${PAGE} ${testId("brush-end")}`, 120);
    await waitFor("the brush to widen the window", async () => (await textOf(session, `${PAGE} ${testId("brush-range")}`)) !== window);
    await session.execute("document.activeElement?.blur();");
    await settle(session, PAGE);
    await picture(rig, "finance-dashboard-light");

    await click(session, testId("open-whatif"));
    // The target date lies six months ahead, past the 6M window.
    await clickText(session, `${testId("whatif")} .finance-chip`, "12M");
    await waitFor("the flag", () => isPresent(session, `${testId("whatif")} ${testId("goal-flag")}`));
    const before = (await stored(session)).goals[0].targetDate;
    await dragBy(session, `${testId("goal-flag")} .finance-flag__pill rect`, 160);
    await waitFor("the draft's change", () => isPresent(session, testId("whatif-draft-row")));
    await clickText(session, `${testId("whatif")} button`, "Close");
    await clickText(session, ".dialog button", "Save");
    await waitFor("the editor to close", async () => !(await isPresent(session, testId("whatif"))));
    const moved = await waitFor("the new target date", async () => {
      const goal = (await stored(session)).goals[0];
      return goal.targetDate !== before ? goal : null;
    });
    assert.ok(moved.targetDate > before);
    assert.notEqual(moved.monthlyContribution, 100);
  });

  it("compares a scenario and discards it, light and dark", async () => {
    for (const dark of [false, true]) {
      if (dark) {
        await setTheme(session, true);
        await settle(session, PAGE);
        await picture(rig, "finance-dashboard-dark");
      }
      await click(session, testId("open-whatif"));
      await clickText(session, `${testId("whatif")} ${testId("whatif-group")}`, "INCOME");
      await click(session, `${testId("whatif")} [aria-label="Pause Salary"]`);
      await waitFor("the draft's change", () => isPresent(session, testId("whatif-draft-row")));
      await clickText(session, `${testId("whatif")} button`, "Compare to actual");
      await waitFor("the review", () => isPresent(session, testId("whatif-changes")));
      assert.match(await textOf(session, testId("whatif-changes")), /Pause (Salary|Dinner)/);
      await clickText(session, ".dialog button", "Back");
      await clickText(session, `${testId("whatif")} .pill-tabs__option`, "Health");
      await waitFor("the scenario's grade", async () => (await textOf(session, testId("whatif-health")))?.includes("At risk"));
      await clickText(session, `${testId("whatif")} .pill-tabs__option`, "Scenarios");
      await settle(session, testId("whatif"));
      await picture(rig, `finance-whatif-${dark ? "dark" : "light"}`);
      await pressKeys(session, KEYS.escape);
      await clickText(session, ".dialog button", "Don't save");
      await waitFor("the editor to close", async () => !(await isPresent(session, testId("whatif"))));
    }
    await setTheme(session, false);
    const doc = await stored(session);
    assert.ok(doc.entries.every((entry) => !entry.paused));
  });

  it("logs a past one-off in a draft, and asks before deleting a snapshot", async () => {
    await click(session, testId("open-whatif"));
    await clickText(session, `${testId("whatif")} button`, "Save as snapshot");
    await waitFor("the stored snapshot", async () => (await stored(session)).snapshots?.length === 1);
    await click(session, `${testId("whatif")} [aria-label="Delete Snapshot 1"]`);
    assert.match(await textOf(session, ".confirm-dialog"), /Delete “Snapshot 1”\?/);
    await click(session, testId("confirm-accept"));
    await waitFor("the snapshot to go", async () => (await stored(session)).snapshots.length === 0);

    await clickText(session, `${testId("whatif-items")} .finance-chip`, "Add");
    await typeInto(session, testId("entry-name"), "Taxi");
    await typeInto(session, testId("entry-amount"), "25");
    await click(session, testId("entry-date"));
    const label = await session.execute(`
      const today = new Date();
      const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
      if (day.getMonth() !== today.getMonth()) document.querySelector('[aria-label="Previous month"]').click();
      return day.toLocaleDateString("en-US", { dateStyle: "long" });`);
    await waitFor("yesterday picked", () =>
      session.execute(
        `const day = [...document.querySelectorAll('.when-picker__day')].find((b) => b.getAttribute('aria-label') === arguments[0]);
         day?.click();
         return Boolean(day);`,
        [label],
      ),
    );
    await waitFor("the date field", async () => (await textOf(session, testId("entry-date"))) === "Yesterday");
    await clickText(session, ".sheet .button--primary", "Add item");
    await sheetGone(session);
    await clickText(session, `${testId("whatif")} button`, "Compare to actual");
    await waitFor("the logged one-off", async () => /Log Taxi on/.test(await textOf(session, testId("whatif-changes"))));
    await clickText(session, ".dialog button", "Back");
    await pressKeys(session, KEYS.escape);
    await clickText(session, ".dialog button", "Don't save");
    await waitFor("the editor to close", async () => !(await isPresent(session, testId("whatif"))));
    assert.ok(!(await stored(session)).transactions.some((tx) => tx.merchant === "Taxi"));
  });

  it("shows the same after a restart", async () => {
    const before = await stored(session);
    session = await rig.restart();
    await waitForSessionState(session, "signed-in");
    await waitFor("a page to show", () => session.execute(`return !!document.querySelector('[data-testid^="page-"]');`));
    await openFinance(session);
    const after = await stored(session);
    assert.deepEqual(after.entries, before.entries);
    assert.deepEqual(after.goals, before.goals);
    await tab(session, "Goals");
    await waitFor("the goal", async () => (await textOf(session, testId("finance-goal")))?.includes("Trip to Lisbon"));
    await tab(session, "Income & Expenses");
    await waitFor("the items", async () => {
      const text = await textOf(session, testId("finance-items"));
      return text?.includes("Salary") && text.includes("Dinner");
    });

    // Today's board shows the burn rate and the finance widget over the same document.
    await session.execute(`window.dispatchEvent(new CustomEvent("zintra:navigate", { detail: { page: "today" } }));`);
    await waitForVisiblePages(session, ["today"]);
    await waitFor("the finance widget", async () => (await textOf(session, testId("today-finance")))?.includes("out each month"));
    assert.match(await textOf(session, testId("today-burn-rate")), /€\s?30\s*due today/);
    await session.execute(`document.querySelector('${testId("today-finance")}').scrollIntoView({ block: "center" });`);
    await waitFor("the finance tile shown whole", () =>
      session.execute(
        `const tile = document.querySelector('${testId("today-finance")}').closest("[data-tile]");
         const box = tile.getBoundingClientRect();
         return getComputedStyle(tile).opacity === "1" && box.top >= 0 && box.bottom <= window.innerHeight;`,
      ),
    );
    await picture(rig, "today-money-light");

    // The goal's menu hands it to the chat as a reference.
    await openFinance(session);
    await tab(session, "Goals");
    await rightClick(session, testId("finance-goal"));
    await clickText(session, ".context-menu__item", "Reference in Zintra");
    await waitFor("the goal in the chat's draft", async () =>
      (await textOf(session, '.chat-chip[data-type="finance"]'))?.includes("Trip to Lisbon"),
    );
  });
});
