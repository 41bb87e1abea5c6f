// The Companion page in the real window against the fake backend's scripted
// chat stream, or the real server's agent over the scripted provider: a reply
// whose tool created a task shows that task as a card and is stored with the
// conversation; a reply stopped halfway leaves nothing behind
// and gives the question back to the composer; a command the assistant wants to
// run waits for the user's approval and its output reaches the next turn.
// Screenshots of the page with cards and an approval, light and dark, go to ZINTRA_SHOTS.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { assistantRequests, scriptChat } from "./backend.mjs";
import { openCompanion, sendChat, useComputerMode } from "./chat.mjs";
import { waitFor } from "./harness.mjs";
import { click, isPresent, listed, testId, textOf } from "./page.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { clickText, picture, setTheme, settle } from "./screens.mjs";

const ACCOUNT = {
  email: "companion@example.com",
  password: PASSWORD,
  displayName: "Companion",
};
const TASK = {
  id: "t-chat-milk",
  title: "Buy oat milk",
  status: "todo",
  createdAt: Date.now(),
  updatedAt: Date.now(),
  tags: [],
};

const storedConversations = (session) => listed(session, "conversations_list");

const chatRequests = (rig) => assistantRequests(rig.backendUrl);

describe("the companion page in the real window", () => {
  const parent = mkdtempSync(join(tmpdir(), "zintra-chat-"));
  const folder = join(parent, "site");
  let rig;
  let session;

  before(async () => {
    mkdirSync(folder);
    ({ rig, session } = await startSignedIn([ACCOUNT], { env: { ZINTRA_TEST_PICKED_FOLDER: folder } }));
    await clickText(session, ".pane-hint button", "Dismiss");
    await openCompanion(session);
  });

  after(async () => {
    await rig?.stop();
    rmSync(parent, { recursive: true, force: true });
  });

  it("shows the task a tool made as a card in the reply and stores the turn", async () => {
    // The assistant's tool writes the task; the reply then names it in a card.
    const saved = await session.invoke("task_save", { task: TASK });
    assert.equal(saved.ok, true, JSON.stringify(saved.value));
    await scriptChat(rig.backendUrl, [
      {
        event: {
          kind: "step",
          text: "Creating the task",
          tool: "tasks_create",
          args: JSON.stringify({ title: TASK.title }),
        },
      },
      { waitMs: 50, event: { kind: "tool_use", name: "tasks_create" } },
      {
        waitMs: 50,
        event: {
          kind: "delta",
          text: "Done — I added it to your **ledger**.\n",
        },
      },
      {
        waitMs: 50,
        event: {
          kind: "delta",
          text: `<task id="${TASK.id}"/>\nAnything else?`,
        },
      },
      { waitMs: 50, event: { kind: "done" } },
    ]);
    await sendChat(session, "Remind me to buy oat milk");
    await waitFor("the task card", async () => (await textOf(session, `${testId("chat-card-task")} .chat-card__title`)) === TASK.title);
    await waitFor("the reply to finish", async () => !(await isPresent(session, testId("chat-streaming"))));
    assert.equal(await textOf(session, `${testId("chat-message-zintra")} strong`), "ledger");
    assert.equal(await textOf(session, testId("chat-title")), "Remind me to buy oat milk");
    assert.equal(await textOf(session, `${testId("chat-reasoning")} button`), "Checked 1 task");
    const [conversation] = await waitFor("the stored reply", async () => {
      const list = await storedConversations(session);
      return list[0]?.messages?.length === 2 ? list : null;
    });
    assert.equal(conversation.title, "Remind me to buy oat milk");
    assert.deepEqual(conversation.messages[1].tools, ["tasks_create"]);
    assert.match(conversation.messages[1].text, /<task id="t-chat-milk"\/>/);
    assert.equal(conversation.messages[1].segments[0].kind, "reasoning");
  });

  it("stops a reply halfway and gives the question back", async () => {
    const deltas = Array.from({ length: 40 }, (_, i) => ({
      waitMs: 150,
      event: { kind: "delta", text: `word${i} ` },
    }));
    await scriptChat(rig.backendUrl, [...deltas, { event: { kind: "done" } }]);
    await sendChat(session, "Write me a long essay");
    await waitFor("part of the reply", async () => ((await textOf(session, testId("chat-streaming"))) ?? "").includes("word1"));
    await click(session, testId("chat-stop"));
    await waitFor(
      "the question back in the composer",
      async () => (await session.execute(`return document.querySelector('${testId("chat-input")}').value;`)) === "Write me a long essay",
    );
    assert.equal(await isPresent(session, testId("chat-streaming")), false);
    const conversation = await waitFor("the stored conversation without the stopped turn", async () => {
      const [first] = await storedConversations(session);
      return first?.messages?.length === 2 ? first : null;
    });
    assert.equal(conversation.messages.at(-1).role, "zintra");
    // Nothing of the stopped stream arrives later.
    await scriptChat(rig.backendUrl, [{ event: { kind: "delta", text: "Short answer." } }, { event: { kind: "done" } }]);
    await sendChat(session, "Just a word");
    await waitFor("the next reply", async () => {
      const [first] = await storedConversations(session);
      return first?.messages?.length === 4 && first.messages[3].text === "Short answer.";
    });
    const shown = await session.execute(
      `return [...document.querySelectorAll('${testId("chat-message-zintra")}')].map((e) => e.textContent);`,
    );
    assert.equal(
      shown.some((text) => text.includes("word")),
      false,
    );
  });

  it("holds the assistant's command until the user approves it, then gives the output to the next turn", async () => {
    const granted = await session.invoke("shell_root_grant");
    assert.equal(granted.ok, true, JSON.stringify(granted.value));
    const alias = granted.value.alias;
    await click(session, testId("chat-new"));
    await waitFor("a new conversation", async () => isPresent(session, testId("chat-empty")));
    await useComputerMode(session);
    assert.equal((await session.invoke("agent_terminal_status")).value.enabled, true);

    await scriptChat(rig.backendUrl, [
      { event: { kind: "step", text: "Looking at your week", tool: "tasks_list", args: "{}" } },
      {
        waitMs: 30,
        event: {
          kind: "delta",
          text: `Here is your day so far:\n<recap title="Today">\n- 09:00–09:30 Standup (15 min)\n- 10:00 Review the site\n- Lunch\n</recap>\n<task-list title="Picked for you" ids="${TASK.id}"/>\n`,
        },
      },
      { waitMs: 30, event: { kind: "commit" } },
      {
        waitMs: 30,
        event: {
          kind: "step",
          text: "Making the file",
          tool: "run_terminal",
          args: JSON.stringify({ folder: alias, command: "touch made.txt" }),
        },
      },
      { waitMs: 30, event: { kind: "done" } },
    ]);
    await sendChat(session, "Make a file in my site folder");
    await waitFor("the approval card", () => isPresent(session, testId("agent-approval")));
    await waitFor("the reply to finish", async () => !(await isPresent(session, testId("chat-streaming"))));
    assert.match(await textOf(session, testId("agent-approval")), /Run this\?/);
    assert.match(await textOf(session, `${testId("agent-approval")} .chat-command`), /touch made\.txt/);
    await waitFor("the recap timeline", () => isPresent(session, testId("chat-recap-timeline")));
    await waitFor("the task list card", async () => ((await textOf(session, testId("chat-card-task-list"))) ?? "").includes(TASK.title));
    const asked = await chatRequests(rig);
    assert.match(asked.at(-1).context, new RegExp(`File access: you may propose work in these folders .* — ${alias}\\.`));
    // Nothing runs or continues until the user answers.
    assert.equal(existsSync(join(folder, "made.txt")), false);

    await settle(session, ".companion-page");
    await picture(rig, "companion-light");
    await setTheme(session, true);
    await settle(session, ".companion-page");
    await picture(rig, "companion-dark");
    await setTheme(session, false);

    await scriptChat(rig.backendUrl, [{ event: { kind: "delta", text: "The file is there now." } }, { event: { kind: "done" } }]);
    assert.equal((await chatRequests(rig)).length, asked.length);
    await click(session, testId("agent-approve"));
    const continued = await waitFor("the turn continued with the command's output", async () => {
      const requests = await chatRequests(rig);
      return requests.length === asked.length + 1 ? requests.at(-1) : null;
    });
    assert.equal(existsSync(join(folder, "made.txt")), true);
    const call = continued.turns.flatMap((turn) => turn.tool_calls ?? []).find((c) => c.function.name === "run_terminal");
    const result = continued.turns.find((turn) => turn.role === "tool" && turn.tool_call_id === call.id);
    assert.equal(result.content, "(no output)");
    await waitFor("the continued reply stored", async () => {
      const [first] = await storedConversations(session);
      return first?.messages?.at(-1)?.text === "The file is there now.";
    });
    assert.equal(await isPresent(session, testId("agent-approval")), false);
  });
});
