// The page bridge of the real window: every message the page posts is answered once,
// including those the native side cannot or will not read, and the program keeps
// serving afterwards; an idle page's garbage is collected. And what the small hidden
// windows cost before they are shown.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { frontEndMounted, openSession, runCommand, startDriver, startXServer, stopAll, temporaryEnvironment, waitFor } from "./harness.mjs";
import { processNames, processOf } from "./processes.mjs";

// Builds the named message inside the page (so that large ones need not cross the
// driver), posts it to the bridge and resolves with how its promise settled.
const POST_BUILT_MESSAGE = `
  const [name, done] = arguments;
  const deep = (depth) => "[".repeat(depth) + "]".repeat(depth);
  const messages = {
    version: () => JSON.stringify({ kind: "invoke", cmd: "plugin:app|version", args: {} }),
    unknown: () => JSON.stringify({ kind: "invoke", cmd: "no_such_command" }),
    deepArray: () => deep(100000),
    deepArguments: () => '{"kind":"invoke","cmd":"task_save","args":{"task":' + deep(100000) + "}}",
    cutEmoji: () => JSON.stringify({ kind: "invoke", cmd: "task_save", args: { task: { id: "t1", title: "cut \\uD83D" } } }),
    deepEmit: () => '{"kind":"emit","event":"zintra://x","payload":' + deep(100000) + "}",
    huge: () => JSON.stringify({ kind: "invoke", cmd: "plugin:app|version", args: { pad: "x".repeat(20 * 1024 * 1024) } }),
    notJson: () => "not json",
    notText: () => 42,
  };
  window.webkit.messageHandlers.zintra
    .postMessage(messages[name]())
    .then((value) => done({ ok: true, value }), (error) => done({ ok: false, value: error.message }));
`;

// Posts several messages at once; resolves with every answer in order.
const POST_ALL = `
  const [texts, done] = arguments;
  Promise.allSettled(texts.map((text) => window.webkit.messageHandlers.zintra.postMessage(text))).then((results) =>
    done(results.map((r) => (r.status === "fulfilled" ? { ok: true, value: r.value } : { ok: false, value: r.reason.message }))),
  );
`;

describe("the page bridge in the real window", () => {
  let x;
  let home;
  let driver;
  let session;

  const post = (name) => session.post("/execute/async", { script: POST_BUILT_MESSAGE, args: [name] });

  before(async () => {
    x = await startXServer();
    home = temporaryEnvironment(x.display);
    driver = await startDriver(home.env);
    session = await openSession(driver, ["--background"]);
    await waitFor("the front end to mount", () => frontEndMounted(session));
  });

  after(() => stopAll([() => session?.close(), () => driver?.stop(), () => x?.stop(), () => home?.remove()]));

  it("answers a call with its JSON text and a failed call with its error text", async () => {
    assert.deepEqual(await post("version"), { ok: true, value: '"0.31.0"' });
    assert.deepEqual(await post("unknown"), { ok: false, value: "Command no_such_command not found" });
  });

  it("refuses what the strict reader refuses, each with an error, and keeps serving", async () => {
    const unreadable = (reason) => new RegExp(`^bridge message could not be read: ${reason} at line 1 column \\d+$`);
    const cases = {
      deepArray: unreadable("invalid type: sequence, expected variant identifier"),
      deepArguments: unreadable("recursion limit exceeded"),
      cutEmoji: unreadable("unexpected end of hex escape"),
      deepEmit: unreadable("recursion limit exceeded"),
      huge: /^bridge message of 20971582 bytes refused: the limit is 16777216 bytes$/,
      notJson: unreadable("expected ident"),
      notText: /^a bridge message must be JSON text$/,
    };
    for (const [name, error] of Object.entries(cases)) {
      const answer = await post(name);
      assert.equal(answer.ok, false, name);
      assert.match(answer.value, error, name);
    }
    assert.deepEqual(await session.invoke("plugin:app|version"), { ok: true, value: "0.31.0" });
  });

  it("hands a large answer to the page beside its reply, whole and only once", async () => {
    // Well past the size from which an answer's text travels as bytes to the page.
    const description = 'ünï "cödé" \\ 🙂 '.repeat(20000);
    const task = { id: "large-task", title: "Large", description, status: "todo", createdAt: 1, updatedAt: 2 };
    await session.invoke("task_save", { task }); // refused for sync while signed out, kept here
    // Two at once, each in shared memory of its own; the text arrives in ASCII only.
    const answers = await session.post("/execute/async", {
      script: `
        const [done] = arguments;
        const list = () => window.webkit.messageHandlers.zintra
          .postMessage(JSON.stringify({ kind: "invoke", cmd: "tasks_list", args: {} }))
          .then((answer) => {
            const text = window.__zintraBridge.take(answer);
            return {
              kind: typeof answer,
              ascii: /^[\\x00-\\x7f]*$/.test(text),
              listed: JSON.parse(text),
              again: window.__zintraBridge.take(answer) ?? null,
            };
          });
        Promise.all([list(), list()]).then(done, (error) => done([{ error: error.message }]));`,
      args: [],
    });
    assert.equal(answers.length, 2);
    for (const answer of answers) {
      assert.equal(answer.kind, "number", JSON.stringify(answer).slice(0, 200));
      assert.equal(answer.ascii, true);
      assert.equal(answer.listed.find((t) => t.id === "large-task")?.description, description);
      assert.equal(answer.again, null);
    }

    // A page whose bridge cannot file it gets the text through the reply itself.
    const unfiled = await session.post("/execute/async", {
      script: `
        const [done] = arguments;
        const bridge = window.__zintraBridge;
        const file = bridge.file;
        delete bridge.file;
        window.webkit.messageHandlers.zintra
          .postMessage(JSON.stringify({ kind: "invoke", cmd: "tasks_list", args: {} }))
          .then((answer) => done({ kind: typeof answer, listed: JSON.parse(answer) }), (error) => done({ error: error.message }))
          .finally(() => (bridge.file = file));`,
      args: [],
    });
    assert.equal(unfiled.kind, "string", JSON.stringify(unfiled).slice(0, 200));
    assert.equal(unfiled.listed.find((t) => t.id === "large-task")?.description, description);
  });

  it("sends a long list ahead in pieces to a page that joins them, and whole to one that cannot take them", async () => {
    // Newer than the large task before, each written after the one it is listed after.
    for (let index = 0; index < 3; index += 1) {
      const description = `piece ${index} ` + "x".repeat(200 * 1024);
      const updatedAt = Date.now() + index;
      await session.invoke("task_save", { task: { id: `long-${index}`, title: "Long", description, createdAt: 1, updatedAt } });
    }
    const listed = await session.post("/execute/async", {
      script: `
        const [done] = arguments;
        const bridge = window.__zintraBridge;
        const post = (pieces) =>
          window.webkit.messageHandlers.zintra.postMessage(JSON.stringify({ kind: "invoke", cmd: "tasks_list", args: {}, pieces }));
        const textOf = (answer) => (typeof answer === "number" ? bridge.take(answer) : answer);
        const read = (answer) => {
          if (!Array.isArray(answer)) return { form: typeof answer, records: JSON.parse(textOf(answer)) };
          const [stream, rest, joined] = answer;
          if (joined === 0) return { form: "whole after pieces", records: JSON.parse(textOf(rest)) };
          return { form: "joined", pieces: joined, frame: rest, records: bridge.joined(stream, joined) };
        };
        // With the page's own way to take pieces put back after each call.
        const without = async (method, replacement) => {
          const own = bridge[method];
          if (replacement) bridge[method] = replacement;
          else delete bridge[method];
          try {
            return read(await post(true));
          } finally {
            bridge[method] = own;
          }
        };
        (async () => ({
          plain: read(await post(false)),
          joined: read(await post(true)),
          noExtension: await without("piece"),
          unparsed: await without("piece", () => { throw new Error("not a list"); }),
        }))().then(done, (error) => done({ error: error.message }));`,
      args: [],
    });
    assert.equal(listed.error, undefined, listed.error);
    assert.equal(listed.plain.form, "number");
    const ids = listed.plain.records.map((task) => task.id);
    assert.deepEqual(ids.slice(0, 3), ["long-2", "long-1", "long-0"]);
    assert.equal(listed.joined.form, "joined");
    assert.ok(listed.joined.pieces >= 2, `${listed.joined.pieces} pieces`);
    assert.equal(listed.joined.frame, "null");
    assert.deepEqual(listed.joined.records, listed.plain.records);
    for (const form of ["noExtension", "unparsed"]) {
      assert.equal(listed[form].form, "whole after pieces", form);
      assert.deepEqual(listed[form].records, listed.plain.records, form);
    }
  });

  it("collects what the page's last work left behind once the page has gone idle", async () => {
    const left = (name) => session.execute(`return window.${name}.deref() === undefined;`);
    // Two graphs the page holds long enough to outlive the young collections that its
    // other allocations set off: once let go, only a full collection frees them.
    await session.execute(`
      const graph = () => Array.from({ length: 100000 }, (_, i) => ({ i }));
      window.__held = graph();
      window.__first = new WeakRef(graph());
      for (let round = 0; round < 20; round += 1) graph();`);
    // The engine's own collections after those allocations end with the first one freed.
    await waitFor("the engine's own collections", () => left("__first"), 30000, 1000);
    // Then the page works without allocating and lets the second go: nothing sets off a
    // collection of its own any more.
    await session.execute(`
      window.__left = new WeakRef(window.__held);
      delete window.__held;
      for (const end = performance.now() + 300; performance.now() < end; );`);
    // Polled slowly: each look is work in the page, and the collection waits for an idle page.
    await waitFor("the second graph to be collected", () => left("__left"), 30000, 1000);
  });

  it("answers every one of many unreadable calls made at once", async () => {
    const cut = JSON.stringify({ kind: "invoke", cmd: "task_save", args: { task: { id: "t", title: "a\uD83D" } } });
    const texts = [...Array(12)].map(() => cut);
    texts.push(JSON.stringify({ kind: "invoke", cmd: "plugin:app|version", args: {} }));
    const answers = await session.post("/execute/async", { script: POST_ALL, args: [texts] });
    assert.equal(answers.length, 13);
    for (const answer of answers.slice(0, 12)) {
      assert.equal(answer.ok, false);
      assert.match(answer.value, /^bridge message could not be read: unexpected end of hex escape /);
    }
    assert.deepEqual(answers[12], { ok: true, value: '"0.31.0"' });
  });
});

describe("the small windows", () => {
  let x;
  let home;
  let driver;
  let session;
  let program;

  // Process names are cut to 15 characters.
  const webProcesses = () => processNames(program).filter((name) => name.startsWith("WebKitWebProc")).length;
  async function visible(title) {
    const found = await runCommand("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`], home.env);
    return found.stdout.trim() !== "";
  }

  before(async () => {
    x = await startXServer();
    home = temporaryEnvironment(x.display);
    driver = await startDriver(home.env);
    session = await openSession(driver, ["--background"]);
    await waitFor("the front end to mount", () => frontEndMounted(session));
    program = await waitFor("the program's process", () => processOf("zintra", home.home));
  });

  after(() => stopAll([() => session?.close(), () => driver?.stop(), () => x?.stop(), () => home?.remove()]));

  it("load no page until first shown, and then share the main page's web process", async () => {
    assert.equal(webProcesses(), 1, processNames(program).join(" "));
    for (const [command, title] of [
      ["quick_show", "Zintra - Quick"],
      ["notification_show", "Zintra - Notification"],
    ]) {
      assert.deepEqual(await session.invoke(command), { ok: true, value: null });
      await waitFor(`${title} to show`, () => visible(title));
    }
    assert.equal(webProcesses(), 1, processNames(program).join(" "));
    assert.deepEqual(await session.invoke("plugin:app|version"), { ok: true, value: "0.31.0" });
  });
});
