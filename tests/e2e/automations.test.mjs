// Integrations on the Hub and the automations page in the real window, against the
// fake backend: a service connected through its https:// authorisation address (the
// system's default browser is a small recorder installed in the test's home), a
// mailbox connected with credentials, and an automation created and run on demand.
// Against zintra-server with its scripted provider the automation's runs are the
// server's own: on demand, and when a task created here reaches the server.
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import { click, isPresent, listed, testId, textOf, typeInto, waitForSessionState, waitForVisiblePages } from "./page.mjs";
import { providerReceived, realAssistant, realServer, scriptProvider, waitForServerRecord } from "./backend.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { clickText, picture, setTheme, settle } from "./screens.mjs";

const ACCOUNT = {
  email: "otto@example.com",
  password: PASSWORD,
  displayName: "Otto",
};

/** Makes a recorder the default handler of https:// addresses for the program's session. */
function installBrowserRecorder(home) {
  const record = join(home.home, "opened-addresses.txt");
  const script = join(home.home, "record-address.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  chmodSync(script, 0o755);
  const applications = join(home.env.XDG_DATA_HOME, "applications");
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, "zintra-test-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${script} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\nNoDisplay=true\n`,
  );
  const defaults =
    "[Default Applications]\nx-scheme-handler/https=zintra-test-browser.desktop\nx-scheme-handler/http=zintra-test-browser.desktop\n";
  mkdirSync(home.env.XDG_CONFIG_HOME, { recursive: true });
  writeFileSync(join(home.env.XDG_CONFIG_HOME, "mimeapps.list"), defaults);
  writeFileSync(join(applications, "mimeapps.list"), defaults);
  return () => (existsSync(record) ? readFileSync(record, "utf8").split("\n").filter(Boolean) : []);
}

// zintra-server connects GitHub only with its administrator's OAuth client and a mailbox
// only by signing in to it, neither of which the test has; it runs automations through
// its provider, scripted here to report as the fake backend does.
const notOnServer = realServer ? "not served by zintra-server in this form" : false;
const noRunner = realServer && !realAssistant ? "zintra-server runs automations through a provider" : false;
const ranReport = "Done: Sum up the week's weather";

const navigate = (session, page) =>
  session.execute(`window.dispatchEvent(new CustomEvent("zintra:navigate", { detail: { page: arguments[0] } }));`, [page]);
const statusOf = (session, id) => textOf(session, `${testId(`integration-${id}`)} ${testId("integration-status")}`);

describe("integrations and automations in the real window", () => {
  let rig;
  let session;
  let opened;

  before(async () => {
    ({ rig, session } = await startSignedIn([ACCOUNT], { prepare: (started) => (opened = installBrowserRecorder(started.home)) }));
    await clickText(session, ".pane-hint button", "Dismiss");
  });

  after(async () => {
    await rig?.stop();
  });

  it("connects GitHub through its https:// address and a mailbox with credentials from the Hub", { skip: notOnServer }, async () => {
    await click(session, testId("nav-hub"));
    await waitForVisiblePages(session, ["hub"]);
    await waitFor("the GitHub card", () => isPresent(session, testId("integration-github")));
    await click(session, `${testId("integration-github")} ${testId("integration-connect")}`);
    await waitFor("GitHub to wait for the browser", async () => (await statusOf(session, "github")) === "Finish in browser");
    await waitFor("the authorisation address opened in the browser", async () => opened().length === 1);
    assert.match(opened()[0], /^https:\/\/auth\.example\.com\/github\?state=/);

    // The sign-in finished in the browser; the Hub shows it when it lists again.
    await navigate(session, "today");
    await waitForVisiblePages(session, ["today"]);
    await navigate(session, "hub");
    await waitFor("GitHub connected", async () => (await statusOf(session, "github")) === "Connected");

    await click(session, testId("integration-email"));
    await waitFor("the credentials form", () => isPresent(session, testId("credentials-sheet")));
    await typeInto(session, testId("credential-user"), "otto@example.com");
    await typeInto(session, testId("credential-password"), "wrong horse staple");
    await click(session, testId("credentials-submit"));
    await waitFor("the refusal", () => isPresent(session, testId("credentials-error")));
    const refusal = await textOf(session, testId("credentials-error"));
    assert.ok(refusal.includes("could not sign in as"), refusal);
    assert.ok(!refusal.includes("wrong horse staple"), refusal);
    await settle(session, ".sheet");
    await picture(rig, "integrations-credentials-light");

    await typeInto(session, testId("credential-password"), "right horse battery");
    await click(session, testId("credentials-submit"));
    await waitFor("the form to close", async () => !(await isPresent(session, testId("credentials-sheet"))));
    await waitFor("the mailbox connected", async () => (await statusOf(session, "email")) === "Connected");
    const mailbox = (await listed(session, "integrations_list")).find((integration) => integration.id === "email");
    assert.deepEqual(
      mailbox.connections.map((connection) => connection.accountLabel),
      ["otto@example.com"],
    );

    await settle(session, ".hub-card");
    await picture(rig, "hub-integrations-light");
    await setTheme(session, true);
    await settle(session, ".hub-card");
    await picture(rig, "hub-integrations-dark");
    await click(session, testId("integration-email"));
    await waitFor("the credentials form", () => isPresent(session, testId("credentials-sheet")));
    await settle(session, ".sheet");
    await picture(rig, "integrations-credentials-dark");
    assert.equal(await session.execute(`return document.querySelector('${testId("credential-password")}').value;`), "");
    await clickText(session, ".sheet button", "Cancel");
    await setTheme(session, false);
  });

  it("creates an automation and lists it with its schedule", async () => {
    await navigate(session, "automations");
    await waitForVisiblePages(session, ["automations"]);
    await waitFor("the empty state", async () => (await textOf(session, testId("page-automations"))).includes("No automations yet"));
    await clickText(session, `${testId("page-automations")} button`, "Create your first automation");
    await waitFor("the editor", () => isPresent(session, testId("automation-editor")));
    await typeInto(session, testId("automation-title"), "Weekly weather recap");
    await typeInto(session, testId("automation-instruction"), "Sum up the week's weather");
    await clickText(session, `${testId("automation-editor")} [role="radio"]`, "Recurring");
    await waitFor("the first run fields", () => isPresent(session, testId("automation-date")));
    await typeInto(session, testId("automation-count"), "2");
    await picture(rig, "automation-editor-light");
    await click(session, testId("automation-submit"));
    await waitFor("the row", () => isPresent(session, testId("automation-row")));
    const row = await textOf(session, testId("automation-row"));
    assert.ok(row.includes("Weekly weather recap") && row.includes("Active") && row.includes("Recurring — every 2 days"), row);
    await waitFor("the automation stored", async () => (await listed(session, "automations_list")).length === 1);
    const [stored] = await listed(session, "automations_list");
    assert.equal(stored.trigger.kind, "recurring");
    assert.equal(stored.trigger.intervalSeconds, 172_800);
  });

  it("runs the automation on demand and reads its report in the run log", { skip: noRunner }, async () => {
    if (realServer) await scriptProvider(rig.backendUrl, [{ text: [ranReport] }], "chat");
    await click(session, testId("automation-options"));
    await clickText(session, '[role="menuitem"]', "Run now");
    await waitFor("the run to finish", async () => !(await textOf(session, testId("automation-row"))).includes("Running…"), 30_000);
    assert.equal(await isPresent(session, testId("automation-error")), false);
    // The service recorded the run on the automation, which is listed again once the run is in.
    await waitFor("the row to show the last run", async () => (await textOf(session, testId("automation-row"))).includes("Last run"));
    await settle(session, ".automation-row");
    await picture(rig, "automations-light");

    await click(session, ".automation-row__main");
    await waitFor("the run in the log", () => isPresent(session, testId("automation-run")));
    assert.ok((await textOf(session, ".automation-log__meta")).endsWith("1 run total"));
    const run = await textOf(session, testId("automation-run"));
    assert.ok(run.includes("Run now") && run.includes(ranReport), run);
    if (realServer)
      assert.ok(
        JSON.stringify(await providerReceived(rig.backendUrl)).includes("Sum up the week's weather"),
        "the instruction did not reach the model",
      );
    await settle(session, ".automation-run");
    await picture(rig, "automation-run-log-light");
    await setTheme(session, true);
    await settle(session, ".automation-run");
    await picture(rig, "automation-run-log-dark");
    await click(session, testId("automation-back"));
    await waitFor("the list again", () => isPresent(session, testId("automation-row")));
    await settle(session, ".automation-row");
    await picture(rig, "automations-dark");
    await setTheme(session, false);

    // The service recorded the run on the automation; Today's widget lists it after syncing.
    await navigate(session, "today");
    await waitForVisiblePages(session, ["today"]);
    await waitFor("the run on Today's widget", async () =>
      ((await textOf(session, testId("widget-automations"))) ?? "").includes("ran just now"),
    );
    // A list that outlasts its deadline answers from this device's store, which holds no run the server
    // recorded; the answer of its exchange follows.
    await waitFor("the run's outcome listed", async () => (await listed(session, "automations_list"))[0].lastRun?.outcome === "ok");
  });

  it(
    "runs an automation when a task made here reaches the server, and logs the run as an event",
    {
      skip: !realAssistant && "only zintra-server runs automations on task events",
    },
    async () => {
      await navigate(session, "automations");
      await waitForVisiblePages(session, ["automations"]);
      await click(session, testId("automation-new"));
      await waitFor("the editor", () => isPresent(session, testId("automation-editor")));
      await typeInto(session, testId("automation-title"), "File invoices");
      await typeInto(session, testId("automation-instruction"), "File the new invoice task under Finance");
      await clickText(session, `${testId("automation-editor")} [role="radio"]`, "Event");
      await click(session, `${testId("automation-event")} option[value="task.created"]`);
      await typeInto(session, testId("automation-title-filter"), "invoice");
      await click(session, testId("automation-submit"));
      const automation = await waitForServerRecord(rig.backendUrl, ACCOUNT, "automations", (record) => record.title === "File invoices");
      assert.deepEqual(automation.trigger, { kind: "event", event: "task.created", filter: { titleContains: "invoice" } });

      await scriptProvider(rig.backendUrl, [{ text: ["Filed the invoice under Finance."] }], "chat");
      const now = Date.now();
      for (const [id, title] of [
        ["task-milk", "Buy milk"],
        ["task-invoice", "Pay the March invoice"],
      ]) {
        const saved = await session.invoke("task_save", { task: { id, title, status: "todo", createdAt: now, updatedAt: now, tags: [] } });
        assert.ok(saved.ok, JSON.stringify(saved.value));
      }
      await clickText(session, `${testId("automation-row")} .automation-row__main`, "File invoices");
      await waitFor("the event's run in the log", () => isPresent(session, testId("automation-run")), 60_000);
      const run = await textOf(session, testId("automation-run"));
      assert.ok(run.includes("Event") && run.includes("Filed the invoice under Finance."), run);
      assert.ok(
        JSON.stringify(await providerReceived(rig.backendUrl)).includes("Pay the March invoice"),
        "the model was not told which task",
      );
      // The count comes with the automation's own record, which the run updated; the other task is not one
      // the filter takes.
      await waitFor("the run counted", async () => (await textOf(session, ".automation-log__meta")).endsWith("1 run total"));
    },
  );
});
