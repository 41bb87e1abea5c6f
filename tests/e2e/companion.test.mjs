// The Companion page in the real window against the fake backend's scripted
// chat stream: a reply whose tool created a task shows that task as a card and
// is stored with the conversation; a reply stopped halfway leaves nothing behind
// and gives the question back to the composer. Screenshots of the page, light
// and dark, go to ZINTRA_SHOTS.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import { click, isPresent, listed, testId, textOf, typeInto, waitForSessionState, waitForVisiblePages } from "./page.mjs";
import { PASSWORD, signInFromGate, startRig } from "./rig.mjs";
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

async function scriptChat(rig, steps) {
  const answer = await fetch(`${rig.backendUrl}/test/chat-script`, {
    method: "POST",
    body: JSON.stringify({ steps }),
  });
  assert.equal(answer.status, 204);
}

async function send(session, text) {
  await typeInto(session, testId("chat-input"), text);
  await waitFor("the send button to take the message", async () => {
    if (!(await session.execute(`return !document.querySelector('${testId("chat-send")}')?.disabled;`))) return false;
    await click(session, testId("chat-send"));
    return true;
  });
}

const storedConversations = (session) => listed(session, "conversations_list");

describe("the companion page in the real window", () => {
  let rig;
  let session;

  before(async () => {
    rig = await startRig([ACCOUNT]);
    session = await rig.start();
    await signInFromGate(session, ACCOUNT);
    await waitForSessionState(session, "signed-in");
    await clickText(session, ".pane-hint button", "Dismiss");
    await click(session, testId("nav-companion"));
    await waitForVisiblePages(session, ["companion"]);
    await waitFor("the composer", () => isPresent(session, testId("chat-input")));
  });

  after(async () => {
    await rig?.stop();
  });

  it("shows the task a tool made as a card in the reply and stores the turn", async () => {
    // The assistant's tool writes the task; the reply then names it in a card.
    const saved = await session.invoke("task_save", { task: TASK });
    assert.equal(saved.ok, true, JSON.stringify(saved.value));
    await scriptChat(rig, [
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
    await send(session, "Remind me to buy oat milk");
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

    await settle(session, ".companion-page");
    await picture(rig, "companion-light");
    await setTheme(session, true);
    await settle(session, ".companion-page");
    await picture(rig, "companion-dark");
    await setTheme(session, false);
  });

  it("stops a reply halfway and gives the question back", async () => {
    const deltas = Array.from({ length: 40 }, (_, i) => ({
      waitMs: 150,
      event: { kind: "delta", text: `word${i} ` },
    }));
    await scriptChat(rig, [...deltas, { event: { kind: "done" } }]);
    await send(session, "Write me a long essay");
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
    await scriptChat(rig, [{ event: { kind: "delta", text: "Short answer." } }, { event: { kind: "done" } }]);
    await send(session, "Just a word");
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
});
