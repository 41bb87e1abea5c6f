// Companies and check-ins in the real window against the fake backend: Ada creates a
// company with a team in the settings and invites Bob, checks in and amends her shift
// on the dashboard; Bob signs in and accepts the invitation on the check-ins page.
// Pictures of the pages in light and dark go to ZINTRA_SHOTS.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import { click, isPresent, listed, testId, textOf, typeInto, waitForSessionState, waitForVisiblePages } from "./page.mjs";
import { PASSWORD, signInFromGate, startSignedIn } from "./rig.mjs";
import { closeSettings, openSettingsSection } from "./settings.mjs";
import { clickText, picture, setTheme, settle } from "./screens.mjs";

const ADA = {
  email: "ada-checkins@example.com",
  password: PASSWORD,
  displayName: "Ada Lovelace",
};
const BOB = {
  email: "bob-checkins@example.com",
  password: PASSWORD,
  displayName: "Bob",
};
const COMPANY = "Acme Warehouse";

/** Picks a value in a native select as the user's choice does. */
function choose(session, selector, value) {
  return session.execute(
    `const select = document.querySelector(arguments[0]);
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, arguments[1]);
     select.dispatchEvent(new Event("change", { bubbles: true }));`,
    [selector, value],
  );
}

/** Sets a date-and-time field, whose parts the driver cannot type into. */
function setDateTime(session, selector, value) {
  return session.execute(
    `const field = document.querySelector(arguments[0]);
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    [selector, value],
  );
}

async function openCheckins(session) {
  await session.execute(`window.dispatchEvent(new CustomEvent("zintra:navigate", { detail: { page: "checkins" } }));`);
  await waitForVisiblePages(session, ["checkins"]);
}

const orgTab = (session, name) => clickText(session, `${testId("settings-organization")} [role="radio"]`, name);
const memberRows = (session) =>
  session.execute(`return [...document.querySelectorAll('${testId("org-member")}')].map((row) => row.textContent);`);
const shiftRows = (session) =>
  session.execute(`return [...document.querySelectorAll('${testId("checkins-shift-row")}')].map((row) => row.textContent);`);

describe("companies and check-ins in the real window", () => {
  let rig;
  let session;
  let companyId;

  before(async () => {
    ({ rig, session } = await startSignedIn([ADA, BOB]));
  });

  after(async () => {
    await rig?.stop();
  });

  it("creates a company with a team and invites a member from the settings", async () => {
    await openSettingsSection(session, "organization");
    await click(session, testId("org-create"));
    await typeInto(session, testId("org-create-name"), COMPANY);
    await click(session, testId("org-create-submit"));
    await waitFor("the new company", () => isPresent(session, testId("org-general")));
    [{ id: companyId }] = await listed(session, "company_list");

    await orgTab(session, "Teams");
    await typeInto(session, testId("org-team-new"), "Dock");
    await clickText(session, `${testId("org-teams")} button`, "Add");
    await waitFor("the team", () => isPresent(session, testId("org-team")));
    const [team] = (await session.invoke("company_teams_list", { companyId })).value;
    assert.equal(team.name, "Dock");

    await orgTab(session, "Employees");
    await click(session, testId("org-invite"));
    await typeInto(session, testId("org-invite-email"), BOB.email);
    await typeInto(session, testId("org-invite-name"), "Bob Stone");
    await choose(session, testId("org-invite-team"), team.id);
    await click(session, testId("org-invite-send"));
    await waitFor("the invited member", async () => (await memberRows(session)).length === 2);
    const rows = await memberRows(session);
    assert.ok(
      rows.some((row) => row.includes("Bob Stone") && row.includes("Invited") && row.includes(BOB.email)),
      rows.join(" | "),
    );
    const members = (await session.invoke("company_members_list", { companyId })).value;
    assert.deepEqual(
      members.filter((member) => member.email === BOB.email).map((member) => [member.status, member.teamId]),
      [["invited", team.id]],
    );
    await settle(session, ".settings-dialog");
    await picture(rig, "organization-employees-light");
    await orgTab(session, "General");
    await waitFor("the general tab", () => isPresent(session, testId("org-general")));
    await picture(rig, "organization-general-light");
    await closeSettings(session);
  });

  it("checks in and amends the shift on the dashboard", async () => {
    await openCheckins(session);
    await waitFor("the dashboard", () => isPresent(session, testId("checkins-dashboard")));
    await clickText(session, `${testId("page-checkins")} [role="radio"]`, "My shift");
    await clickText(session, `${testId("checkins-shift-card")} button`, "Check in");
    await waitFor("the open shift", async () => (await textOf(session, `${testId("checkins-shift-card")} h2`)) === "You're in, Ada.");

    await clickText(session, `${testId("page-checkins")} [role="radio"]`, "Dashboard");
    // On site, or late once the real server's clock is past the workday's start in the company's zone.
    const onTheBoard = (row) => row.includes("On site") || row.includes("Late");
    await waitFor("the shift on the board", async () => (await shiftRows(session)).some(onTheBoard));
    await settle(session, testId("page-checkins"));
    await picture(rig, "checkins-dashboard-light");

    await clickText(session, `${testId("checkins-shift-row")} .shift-table__name`, "Ada Lovelace");
    await waitFor("the amendment dialog", () => isPresent(session, testId("checkins-amend-checkout")));
    const checkOut = await session.execute(
      `const d = new Date(Date.now() + 60 * 60000);
       const p = (n) => String(n).padStart(2, "0");
       return d.getFullYear() + "-" + p(d.getMonth() + 1) + "-" + p(d.getDate()) + "T" + p(d.getHours()) + ":" + p(d.getMinutes());`,
    );
    await setDateTime(session, testId("checkins-amend-checkout"), checkOut);
    await typeInto(session, testId("checkins-amend-summary"), "Forgot to punch out after the evening route");
    await settle(session, '[role="dialog"]');
    await picture(rig, "checkins-amendment-light");
    await click(session, testId("checkins-amend-save"));
    await waitFor("the amendment saved", async () => (await shiftRows(session)).some((row) => row.includes("Checked out")));
    const [entry] = (await session.invoke("checkins_list", { companyId })).value.entries;
    assert.equal(entry.workSummary, "Forgot to punch out after the evening route");
    assert.equal(typeof entry.checkOutAt, "number");
    assert.ok(entry.workedMinutes >= 59, `worked ${entry.workedMinutes} minutes`);

    await setTheme(session, true);
    await settle(session, testId("page-checkins"));
    await picture(rig, "checkins-dashboard-dark");
    await openSettingsSection(session, "organization");
    await orgTab(session, "Employees");
    await settle(session, ".settings-dialog");
    await picture(rig, "organization-employees-dark");
    await closeSettings(session);
    await setTheme(session, false);
  });

  it("lets the invited account accept on the check-ins page and check in", async () => {
    await openSettingsSection(session, "account");
    await click(session, `${testId("settings-account")} .account-row__head button`);
    await waitForSessionState(session, "signed-out");
    await signInFromGate(session, BOB);
    await waitForSessionState(session, "signed-in");
    if (await isPresent(session, ".settings-dialog")) await closeSettings(session);

    await openCheckins(session);
    await waitFor("the invitation", () => isPresent(session, testId("checkins-invites")));
    assert.ok((await textOf(session, testId("checkins-invites"))).includes(`${COMPANY} invited you to join their team`));
    await settle(session, testId("page-checkins"));
    await picture(rig, "checkins-invite-light");
    await clickText(session, `${testId("checkins-invites")} button`, "Accept");
    await waitFor("the member's shift card", () => isPresent(session, testId("checkins-shift-card")));
    assert.equal(await isPresent(session, testId("checkins-dashboard")), false);
    await clickText(session, `${testId("checkins-shift-card")} button`, "Check in");
    await waitFor("Bob on the clock", async () => (await textOf(session, `${testId("checkins-shift-card")} h2`)) === "You're in, Bob.");
    await session.execute(`window.dispatchEvent(new CustomEvent("zintra:navigate", { detail: { page: "today" } }));`);
    await waitFor("the check-ins tile", async () => ((await textOf(session, testId("checkins-widget"))) ?? "").includes("on site since"));
    await session.execute(`document.querySelector('${testId("checkins-widget")}').scrollIntoView({ block: "center" });`);
    await settle(session, testId("checkins-widget"));
    await picture(rig, "today-checkins-widget-light");
    await setTheme(session, true);
    await openCheckins(session);
    await settle(session, testId("page-checkins"));
    await picture(rig, "checkins-employee-dark");
    await setTheme(session, false);
  });
});
