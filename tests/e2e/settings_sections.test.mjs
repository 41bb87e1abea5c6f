// The settings sections in the real window: a category added and renamed in
// Settings and shown on the Tasks page, working days and start at login switched
// from the keyboard, the developer settings' agent terminal switch, and a picture
// of every section in light and dark.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { freePort, waitFor } from "./harness.mjs";
import {
  click,
  focusedElement,
  isPresent,
  KEYS,
  pressKeys,
  testId,
  textOf,
  typeInto,
  waitForSessionState,
  waitForVisiblePages,
} from "./page.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { closeSettings, openSettingsSection } from "./settings.mjs";
import { clickText, picture, setTheme, settle } from "./screens.mjs";

const ACCOUNT = {
  email: "settings@example.com",
  password: PASSWORD,
  displayName: "Sam",
};
const PROFILE = "# USER.md\n## Work\n- Plans the week on Sunday evening\n- Writes in the morning\n";
const MEMORY = "# MEMORY.md\n## Plans\n- Moving to Lyon in spring (expires: 2027-04-30)\n- Prefers trains to planes\n";
const SECTIONS = ["start", "ui", "notifications", "focus", "scheduling", "categories", "voice", "profile", "developer", "account"];

const categoryChips = (session) =>
  session.execute(`return [...document.querySelectorAll('${testId("page-tasks")} .task-chip--category span')].map((e) => e.textContent);`);

describe("the settings sections", () => {
  let rig;
  let session;

  before(async () => {
    ({ rig, session } = await startSignedIn([ACCOUNT], { ai: { profile: PROFILE, memory: MEMORY } }));
  });

  after(async () => {
    await rig?.stop();
  });

  it("adds a category, shows it on a task, and shows its new name after a rename", async () => {
    await openSettingsSection(session, "categories");
    await waitFor("the seeded categories", () => isPresent(session, ".category-card"));
    await click(session, testId("category-add"));
    await typeInto(session, testId("category-name"), "Errands");
    await click(session, `${testId("category-form")} [role="radio"][aria-label="Amber"]`);
    await click(session, testId("category-save"));
    const category = await waitFor("the category to be saved", async () => {
      const listed = await session.invoke("categories_list");
      return listed.ok && listed.value.find((item) => item.name === "Errands");
    });
    assert.equal(category.color, "amber");
    await closeSettings(session);

    const now = Date.now();
    const saved = await session.invoke("task_save", {
      task: {
        id: "task-stamps",
        title: "Buy stamps",
        status: "todo",
        categoryId: category.id,
        createdAt: now,
        updatedAt: now,
      },
    });
    assert.equal(saved.ok, true, JSON.stringify(saved.value));
    // The window reads its tasks when it starts; the task was written behind its back.
    session = await rig.restart();
    await waitForSessionState(session, "signed-in");
    await click(session, testId("nav-tasks"));
    await waitForVisiblePages(session, ["tasks"]);
    await waitFor("the task with its category", async () => (await categoryChips(session)).includes("Errands"));

    await openSettingsSection(session, "categories");
    await click(session, `${testId(`category-${category.id}`)} .button--ghost`);
    await typeInto(session, testId("category-name"), "Chores");
    await pressKeys(session, KEYS.enter);
    await waitFor(
      "the renamed card",
      async () => (await textOf(session, `${testId(`category-${category.id}`)} .category-card__name`)) === "Chores",
    );
    await closeSettings(session);
    await waitFor("the new name on the tasks page", async () => JSON.stringify(await categoryChips(session)) === '["Chores"]');
    const listed = await session.invoke("categories_list");
    assert.equal(listed.value.find((item) => item.id === category.id).name, "Chores");
  });

  it("switches a working day and start at login from the keyboard", async () => {
    await openSettingsSection(session, "scheduling");
    await session.execute(`document.querySelector('${testId("working-days")} button').focus();`);
    assert.equal(await focusedElement(session), "Monday");
    await pressKeys(session, KEYS.right);
    await pressKeys(session, KEYS.enter);
    await waitFor("Tuesday to be off", async () => {
      const stored = await session.execute("return JSON.parse(localStorage.getItem('zintra.schedulingPreferences'));");
      return JSON.stringify(stored?.workingDays) === "[1,3,4,5]";
    });

    await openSettingsSection(session, "notifications");
    const toggle = '[aria-label="Open Zintra at login"]';
    await waitFor("the login switch to be read", () => session.execute(`return !document.querySelector('${toggle}').disabled;`));
    await session.execute(`document.querySelector('${toggle}').focus();`);
    await pressKeys(session, KEYS.enter);
    await waitFor(
      "the answer",
      async () => (await textOf(session, testId("autostart-message"))) === "Zintra will open hidden when you sign in.",
    );
    assert.deepEqual(await session.invoke("plugin:autostart|is_enabled"), {
      ok: true,
      value: true,
    });
    await pressKeys(session, KEYS.enter);
    await waitFor(
      "the answer",
      async () => (await textOf(session, testId("autostart-message"))) === "Zintra will no longer open at login.",
    );
  });

  it("switches the agent terminal's standing permission", async () => {
    await openSettingsSection(session, "developer");
    const toggle = '[aria-label="Allow Zintra to run commands on this computer"]';
    await click(session, toggle);
    await waitFor("the permission", async () =>
      (await textOf(session, testId("agent-terminal-message")))?.startsWith("Zintra may now run commands"),
    );
    const status = await session.invoke("agent_terminal_status");
    assert.equal(status.value.enabled, true);
    await click(session, toggle);
    await waitFor(
      "the permission withdrawn",
      async () => (await textOf(session, testId("agent-terminal-message"))) === "Zintra can no longer run commands on this computer.",
    );
  });

  it("records a dictation shortcut from the keys and switches how dictation inserts", async () => {
    await openSettingsSection(session, "voice");
    await click(session, testId("dictation-shortcut"));
    await pressKeys(session, KEYS.control, KEYS.alt, "j");
    await waitFor("the new shortcut", async () => (await textOf(session, testId("dictation-shortcut"))) === "Ctrl+Alt+J");
    await waitFor("the answer", async () => (await textOf(session, testId("dictation-message"))) === "Dictation preference saved.");
    const status = await session.invoke("dictation_get_status");
    assert.equal(status.value.shortcut, "Ctrl+Alt+J");

    await click(session, `${testId("voice-dictate")} [role="radio"]:nth-child(2)`);
    await waitFor("typing to be stored", async () => {
      const stored = await session.execute("return JSON.parse(localStorage.getItem('zintra.dictation.settings'));");
      return stored?.delivery === "keystrokes" && stored.shortcut === "Control+Alt+KeyJ";
    });
  });

  it("shows what the assistant keeps, and erases its memory after asking", async () => {
    await openSettingsSection(session, "profile");
    await waitFor("the profile", async () =>
      (await textOf(session, testId("memory-profile")))?.includes("Plans the week on Sunday evening"),
    );
    await waitFor("the memory", async () => (await textOf(session, `${testId("memory-memory")} .memory-badge`)) === "until 2027-04-30");
    const entries = await session.execute(
      `return [...document.querySelectorAll('${testId("memory-memory")} li')].map((li) => li.firstChild.textContent);`,
    );
    assert.deepEqual(entries, ["Moving to Lyon in spring", "Prefers trains to planes"]);
    await picture(rig, "settings-profile-filled-light");

    await clickText(session, `${testId("memory-memory")} button`, "Erase");
    await clickText(session, `${testId("memory-memory")} button`, "Confirm erase");
    await waitFor("the empty memory", async () =>
      (await textOf(session, testId("memory-memory")))?.includes("Zintra hasn’t noted anything yet."),
    );
    assert.equal((await session.invoke("ai_memory_get")).value.trim(), "# MEMORY.md");
    assert.ok((await textOf(session, testId("memory-profile"))).includes("Writes in the morning"));
  });

  it("picks the chat model from the catalogue's short list and from the search of all", async () => {
    await openSettingsSection(session, "developer");
    await waitFor("the short list", () => isPresent(session, `${testId("developer-chat-model")} .model-row`));
    const shortList = await session.execute(
      `return [...document.querySelectorAll('${testId("developer-chat-model")} .model-row__id')].map((e) => e.textContent);`,
    );
    assert.deepEqual(shortList, [
      "deepseek/deepseek-chat",
      "openai/gpt-4.1",
      "anthropic/claude-sonnet-4",
      "google/gemini-2.5-pro",
      "mistralai/mistral-small",
    ]);
    await session.execute(`document.querySelector('${testId("developer-chat-model")}').scrollIntoView({ block: "start" });`);
    await clickText(session, `${testId("developer-chat-model")} .model-row`, "Claude Sonnet 4");
    await waitFor("the choice", async () => (await textOf(session, testId("chat-model-chosen"))) === "anthropic/claude-sonnet-4");
    assert.equal(await session.execute("return localStorage.getItem('zintra.chatModel');"), "anthropic/claude-sonnet-4");

    await clickText(session, `${testId("developer-chat-model")} .link-button`, "Show all 6 models");
    await typeInto(session, `${testId("developer-chat-model")} input[type="search"]`, "FREE");
    await waitFor("the search", async () => {
      const ids = await session.execute(
        `return [...document.querySelectorAll('${testId("developer-chat-model")} .model-row__id')].map((e) => e.textContent);`,
      );
      return JSON.stringify(ids) === '["openai/gpt-4.1:free"]';
    });
    await clickText(session, `${testId("developer-chat-model")} .model-row`, "Automatic");
    await waitFor("the automatic choice", async () => (await textOf(session, testId("chat-model-chosen"))) === "automatic");
    assert.equal(await session.execute("return localStorage.getItem('zintra.chatModel');"), null);
  });

  it("edits the focus guard's settings, kept by the native focus mode", async () => {
    await openSettingsSection(session, "focus");
    await clickText(session, `${testId("settings-focus")} .option-tile`, "Hard");
    await clickText(session, `${testId("settings-focus")} .settings-fold__head`, "Always focus, never focus");
    await typeInto(session, `${testId("focus-allowProcesses")} input`, "  Figma ");
    await pressKeys(session, KEYS.enter);
    await typeInto(session, `${testId("focus-allowProcesses")} input`, "FIGMA");
    await pressKeys(session, KEYS.enter);
    const stored = await waitFor("the settings to be saved", async () => {
      const answer = await session.invoke("focus_get_settings");
      return answer.ok && answer.value.interventionMode === "hard" && answer.value.allowProcesses.includes("figma") && answer.value;
    });
    assert.deepEqual(stored.allowProcesses, ["figma"]);
    const chips = await session.execute(
      `return [...document.querySelectorAll('${testId("focus-allowProcesses")} .removable-chip code')].map((e) => e.textContent);`,
    );
    assert.deepEqual(chips, ["figma"]);
  });

  it("switches the MCP server on from the developer settings, reachable on loopback with the token shown there", async () => {
    await openSettingsSection(session, "developer");
    const panel = testId("developer-mcp");
    await waitFor("the MCP status", () => isPresent(session, `${panel} [role="switch"]`));
    await clickText(session, `${panel} .settings-fold__head`, "Advanced");
    const port = await freePort();
    await typeInto(session, testId("mcp-port"), String(port));
    await pressKeys(session, KEYS.enter);
    await waitFor("the new port", async () => (await textOf(session, testId("mcp-message"))) === `Now serving on port ${port}.`);

    await click(session, `${panel} [aria-label="Enable the local MCP server"]`);
    await waitFor("the server to start", async () => (await textOf(session, testId("mcp-message"))) === "MCP server started.");
    const url = `http://127.0.0.1:${port}/mcp`;
    assert.equal((await textOf(session, testId("mcp-address"))).trim(), url);

    await clickText(session, `${panel} .settings-fold__head`, "Connect a client");
    const command = await textOf(session, testId("mcp-claude-command"));
    assert.match(command, new RegExp(`^claude mcp add --transport http zintra ${url} --header "Authorization: Bearer .{6}•{12}.{4}"$`));
    await clickText(session, `${panel} .settings-fold__head`, "Access token");
    await clickText(session, `${panel} button`, "Reveal");
    const token = await waitFor("the token", async () => {
      const shown = await textOf(session, testId("mcp-token"));
      return shown && !shown.includes("•") && shown;
    });
    const status = await session.invoke("mcp_status");
    assert.equal(token, status.value.token);

    const call = (bearer) =>
      fetch(url, {
        method: "POST",
        headers: { authorization: `Bearer ${bearer}`, "content-type": "application/json" },
        body: JSON.stringify({ jsonrpc: "2.0", id: 1, method: "tools/list" }),
      });
    const listed = await call(token);
    assert.equal(listed.status, 200);
    const tools = (await listed.json()).result.tools.map((tool) => tool.name);
    assert.ok(tools.length > 0 && tools.some((name) => name.includes("task")), JSON.stringify(tools));
    assert.equal((await call("not-the-token")).status, 401);

    await clickText(session, `${panel} button`, "Hide");
    await settle(session, ".settings-dialog");
    await picture(rig, "settings-developer-mcp-light");
    await click(session, `${panel} [aria-label="Enable the local MCP server"]`);
    await waitFor("the server to stop", async () => (await textOf(session, testId("mcp-message"))) === "MCP server stopped.");
    assert.equal((await textOf(session, testId("mcp-address"))).trim(), "not running");
  });

  it("draws every section in light and dark", async () => {
    for (const dark of [false, true]) {
      if (dark) await setTheme(session, true);
      for (const section of SECTIONS) {
        await openSettingsSection(session, section);
        await settle(session, ".settings-dialog");
        await picture(rig, `settings-${section}-${dark ? "dark" : "light"}`);
      }
      await closeSettings(session);
    }
    await setTheme(session, false);
    assert.equal(await isPresent(session, ".settings-dialog"), false);
  });
});
