// The real program in its main window, driven through WebKitWebDriver.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, before, describe, it } from "node:test";

import {
  frontEndMounted,
  openSession,
  startDriver,
  startXServer,
  stopAll,
  temporaryEnvironment,
  visibleMainWindows,
  waitFor,
} from "./harness.mjs";

describe("main window", () => {
  let x;
  let home;
  let driver;
  let session;

  before(async () => {
    x = await startXServer();
    home = temporaryEnvironment(x.display);
    driver = await startDriver(home.env);
    session = await openSession(driver);
    await waitFor("the front end to mount", () => frontEndMounted(session));
  });

  after(() => stopAll([() => session?.close(), () => driver?.stop(), () => x?.stop(), () => home?.remove()]));

  it("shows the embedded front end from the app's own origin", async () => {
    const url = await session.get("/url");
    assert.match(url, /^zintra:\/\/localhost\/(index\.html)?$/);
    assert.equal(await session.get("/title"), "Zintra");
    assert.equal(await session.execute("return window.__ZINTRA_LABEL__;"), "main");
    assert.equal(await session.execute("return window.isSecureContext;"), true);
    await waitFor("the main window to be shown", async () => (await visibleMainWindows(x.display)).length === 1);
  });

  it("answers window commands through the page's bridge", async () => {
    assert.deepEqual(await session.invoke("window_maximize"), { ok: true, value: null });
    assert.deepEqual(await session.invoke("focus_main"), { ok: true, value: null });
    assert.deepEqual(await session.invoke("open_devtools"), { ok: true, value: null });
    assert.deepEqual(await session.invoke("plugin:window|start_dragging"), { ok: true, value: null });
  });

  it("answers an unknown command with the not-found text", async () => {
    for (const name of ["no_such_command", "FOCUS_MAIN", "focus_main ", "plugin:nothing|here"]) {
      assert.deepEqual(await session.invoke(name), { ok: false, value: `Command ${name} not found` });
    }
  });

  it("answers missing and unreadable arguments with the invalid-args text", async () => {
    assert.deepEqual(await session.invoke("open_external", {}), {
      ok: false,
      value: "invalid args `url` for command `open_external`: command open_external missing required key url",
    });
    const wrongKind = await session.invoke("open_external", { url: 5 });
    assert.equal(wrongKind.ok, false);
    assert.equal(wrongKind.value, "invalid args `url` for command `open_external`: invalid type: integer `5`, expected a string");
    assert.deepEqual(await session.invoke("open_external", { url: "file:///etc/passwd" }), {
      ok: false,
      value: "refused to open non-web URL: file:///etc/passwd",
    });
  });

  it("delivers events emitted by a page to the windows", async () => {
    const received = await session.post("/execute/async", {
      script: `
        const done = arguments[0];
        const bridge = window.__zintraBridge ?? (window.__zintraBridge = { settle() {}, event() {} });
        const original = bridge.event;
        bridge.event = function (name, payload) {
          if (name !== "zintra://e2e-ping") return original.call(this, name, payload);
          bridge.event = original;
          done(payload);
        };
        window.webkit.messageHandlers.zintra.postMessage(JSON.stringify(
          { kind: "emit", event: "zintra://e2e-ping", payload: { n: 1, text: "</script>" }, target: "main" }));`,
      args: [],
    });
    assert.deepEqual(received, { n: 1, text: "</script>" });
  });

  it("delivers an event with a target only to the windows of that label", async () => {
    const received = await session.post("/execute/async", {
      script: `
        const done = arguments[0];
        const seen = [];
        const bridge = window.__zintraBridge ?? (window.__zintraBridge = { settle() {}, event() {} });
        const original = bridge.event;
        bridge.event = function (name, payload) {
          if (name !== "zintra://e2e-targeted") return original.call(this, name, payload);
          seen.push(payload);
          if (payload === "for main") {
            bridge.event = original;
            done(seen);
          }
        };
        const post = (payload, target) => window.webkit.messageHandlers.zintra.postMessage(
          JSON.stringify({ kind: "emit", event: "zintra://e2e-targeted", payload, target }));
        post("for quick", "quick");
        post("for main", "main");`,
      args: [],
    });
    assert.deepEqual(received, ["for main"]);
  });

  it("runs no inline script: the content security policy is in force", async () => {
    const ran = await session.execute(`
      const script = document.createElement("script");
      script.textContent = "window.__inlineRan = true;";
      document.head.appendChild(script);
      return window.__inlineRan === true;`);
    assert.equal(ran, false);
  });

  it("refuses to navigate to another origin, so such a page never reaches the bridge", async () => {
    let requests = 0;
    const server = createServer((_, response) => {
      requests += 1;
      response.end("<script>window.webkit.messageHandlers.zintra.postMessage('{}')</script>");
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    const foreign = `http://127.0.0.1:${server.address().port}/`;
    // The refused load never completes; do not wait the full page-load time for it.
    await session.post("/timeouts", { pageLoad: 1500 });
    try {
      await session.post("/url", { url: foreign }).catch(() => {});
      await session.execute("window.location.href = arguments[0]; return true;", [foreign]).catch(() => {});
      // The page is still the app's own and still answers through the bridge.
      assert.deepEqual(await session.invoke("open_devtools"), { ok: true, value: null });
      assert.match(await session.get("/url"), /^zintra:\/\/localhost\//);
      assert.equal(requests, 0);
    } finally {
      await session.post("/timeouts", { pageLoad: 10000 });
      server.close();
    }
  });

  it("refuses bridge messages from a page that is not the app's own", async () => {
    await session.post("/url", { url: "about:blank" });
    assert.equal(await session.get("/url"), "about:blank");
    await session.execute(
      `window.webkit.messageHandlers.zintra.postMessage(JSON.stringify(
         { kind: "invoke", id: 1, cmd: "window_close", args: {} }));
       return true;`,
    );
    await waitFor("the refusal to be reported", () => driver.log().includes("refused a bridge message"));
    assert.equal((await visibleMainWindows(x.display)).length, 1, "the command must not have run");

    await session.post("/url", { url: "zintra://localhost/" });
    await waitFor("the front end to mount again", () => frontEndMounted(session));
    assert.deepEqual(await session.invoke("open_devtools"), { ok: true, value: null });
  });

  it("hides the main window on window_close and shows it again on focus_main", async () => {
    assert.deepEqual(await session.invoke("window_close"), { ok: true, value: null });
    await waitFor("the main window to hide", async () => (await visibleMainWindows(x.display)).length === 0);
    assert.deepEqual(await session.invoke("focus_main"), { ok: true, value: null });
    await waitFor("the main window to show again", async () => (await visibleMainWindows(x.display)).length === 1);
  });
});
