// The file access page in the real window: a folder granted, a run in it listed and
// undone, and the folder revoked again with its run still listed; against the real
// server, the assistant reading a file there through a tool the program answers. The
// system's folder picker is a window of its own that the test cannot answer, so the
// program is told in its environment which folder the picker answers with.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { assistantRequests, realAssistant, scriptChat } from "./backend.mjs";
import { openCompanion, sendChat, useComputerMode } from "./chat.mjs";
import { waitFor } from "./harness.mjs";
import { click, isPresent, listed, testId, textOf, waitForVisiblePages } from "./page.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { clickText, picture, setTheme } from "./screens.mjs";

const ACCOUNT = {
  email: "files@example.com",
  password: PASSWORD,
  displayName: "Files",
};

const runRows = (session) =>
  session.execute(`return [...document.querySelectorAll('${testId("shell-run")}')].map((row) => row.textContent);`);

async function invoked(session, command, args) {
  const answer = await session.invoke(command, args);
  if (!answer.ok) throw new Error(`${command} failed: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

/** Leaves the page and comes back, so that it reads the folders and the runs afresh. */
async function reopenFilesPage(session) {
  for (const page of ["today", "files"]) {
    await session.execute(`window.dispatchEvent(new CustomEvent("zintra:navigate", { detail: { page: "${page}" } }));`);
    await waitForVisiblePages(session, [page]);
  }
}

const folderRows = (session) =>
  session.execute(`return [...document.querySelectorAll('${testId("granted-folder")}')].map((row) => row.textContent);`);

describe("the file access page in the real window", () => {
  const parent = mkdtempSync(join(tmpdir(), "zintra-grant-"));
  const folder = join(parent, "site");
  let rig;
  let session;

  before(async () => {
    mkdirSync(folder);
    ({ rig, session } = await startSignedIn([ACCOUNT], { env: { ZINTRA_TEST_PICKED_FOLDER: folder } }));
  });

  after(async () => {
    await rig?.stop();
    rmSync(parent, { recursive: true, force: true });
  });

  it("grants the picked folder, undoes a run in it and revokes it after asking, keeping the run listed", async () => {
    await waitForVisiblePages(session, ["today"]);
    await session.execute(`window.dispatchEvent(new CustomEvent("zintra:navigate", { detail: { page: "files" } }));`);
    await waitForVisiblePages(session, ["files"]);
    await waitFor("the empty folder list", async () =>
      (await session.execute(`return document.querySelector('${testId("page-files")}').textContent;`)).includes(
        "Zintra cannot reach any folder on this computer yet.",
      ),
    );

    await click(session, `${testId("page-files")} header [aria-label="Grant a folder"]`);
    await waitFor("the granted folder listed", async () => (await folderRows(session)).length === 1);
    const [row] = await folderRows(session);
    assert.ok(row.startsWith("site what Zintra calls it"), row);
    assert.ok(row.includes(folder), row);

    const plan = await invoked(session, "shell_manifest_prepare", {
      alias: "site",
      commands: ["mkdir drafts", "ls"],
    });
    await invoked(session, "shell_manifest_run", { manifestId: plan.id });
    assert.ok(existsSync(join(folder, "drafts")));
    await reopenFilesPage(session);
    await waitFor("the run in the recent activity", async () => (await runRows(session)).length === 1);
    await clickText(session, `${testId("shell-run")} button`, "Details");
    await waitFor("the run's steps", async () => {
      const [run] = await runRows(session);
      return run.includes("2 steps") && run.includes("mkdir drafts") && run.includes("drafts");
    });
    await picture(rig, "file-access-light");
    await setTheme(session, true);
    await picture(rig, "file-access-dark");
    await clickText(session, `${testId("shell-run")} button`, "Undo");
    await waitFor("the run marked undone, without its undo", () =>
      session.execute(`const row = document.querySelector('${testId("shell-run")}');
        return row.textContent.includes("Undone") && ![...row.querySelectorAll("button")].some((b) => b.textContent === "Undo");`),
    );
    assert.equal(existsSync(join(folder, "drafts")), false);

    await click(session, `[aria-label="Revoke access to site"]`);
    await waitFor("the revoke question", () => isPresent(session, testId("confirm-accept")));
    const question = await session.execute(`return document.querySelector('[role="dialog"]').textContent;`);
    assert.ok(question.includes("Stop allowing this folder?") && question.includes(folder), question);
    await clickText(session, testId("confirm-accept"), "Revoke");
    await waitFor("the folder list emptied", async () => (await folderRows(session)).length === 0);
    assert.deepEqual(await listed(session, "shell_roots_list"), []);
    const [run] = await runRows(session);
    assert.ok(run.startsWith("site") && run.includes("Undone"), run);
  });

  it(
    "lets the assistant read a file in a granted folder, the program answering its tool and the server carrying on",
    { skip: !realAssistant && "the fake backend's stream does not wait for tool results" },
    async () => {
      writeFileSync(join(folder, "list.txt"), "Buy oat milk on Friday.\n");
      const granted = await invoked(session, "shell_root_grant");
      await clickText(session, ".pane-hint button", "Dismiss");
      await openCompanion(session);
      await useComputerMode(session);
      const before = (await assistantRequests(rig.backendUrl)).length;
      await scriptChat(rig.backendUrl, [
        {
          event: {
            kind: "step",
            text: "Reading the list",
            tool: "file_read",
            args: JSON.stringify({ folder: granted.alias, path: "list.txt" }),
          },
        },
        { waitMs: 20, event: { kind: "delta", text: "The list says to buy oat milk on Friday." } },
        { event: { kind: "done" } },
      ]);
      await sendChat(session, "What is on my list file?");
      await waitFor(
        "the reply after the file was read",
        async () => (await textOf(session, testId("chat-message-zintra")))?.includes("buy oat milk on Friday") ?? false,
      );
      // The round after the tool's: the file's text came back as the tool's answer.
      const asked = await waitFor("the round after the tool", async () => {
        const requests = await assistantRequests(rig.backendUrl);
        return requests.length === before + 2 ? requests.at(-1) : null;
      });
      const call = asked.turns.flatMap((turn) => turn.tool_calls ?? []).find((c) => c.function.name === "file_read");
      const result = asked.turns.find((turn) => turn.role === "tool" && turn.tool_call_id === call.id);
      assert.match(result.content, /Buy oat milk on Friday\./);
    },
  );
});
