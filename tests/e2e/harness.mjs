// Shared pieces of the end-to-end tests: a private X server, WebKitWebDriver spoken to
// over the W3C WebDriver protocol, a temporary home per run, and condition waits.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { processesOfHome } from "./processes.mjs";

export const executable = process.env.ZINTRA_EXE;
if (!executable) throw new Error("ZINTRA_EXE must name the zintra executable (tests/e2e/run.sh sets it)");

/** Polls `probe` until it returns a truthy value; throws with `what` after the time-out. */
export async function waitFor(what, probe, timeoutMs = 20000, intervalMs = 50) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ""}`);
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
}

/** Runs a command to its end; resolves with its exit code and output. */
export function runCommand(command, args, env) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env, stdio: ["ignore", "pipe", "pipe"] });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (chunk) => (stdout += chunk));
    child.stderr.on("data", (chunk) => (stderr += chunk));
    child.on("error", reject);
    child.on("close", (code, signal) => resolve({ code, signal, stdout, stderr }));
  });
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/**
 * An X server of its own on a display number it picks itself. It keeps its state when its
 * last client leaves: a server that resets then can turn away the next program started just
 * after one ended, and the tests and benchmarks start and end many windows on one server.
 */
export async function startXServer() {
  const child = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  // Read all it prints, so that it never waits on a full pipe, and keep the end to tell.
  const printed = keptTail(child.stdio[2]);
  let display = null;
  let stopping = false;
  const shown = new Promise((resolve, reject) => {
    let text = "";
    child.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve((display = `:${text.trim()}`));
    });
    child.on("error", reject);
    child.on("exit", (code, signal) => {
      if (display === null) reject(new Error(`Xvfb ended early with status ${code ?? signal}, printing: ${printed()}`));
      else if (!stopping) process.stderr.write(`Xvfb on ${display} ended on its own (${code ?? signal}), printing: ${printed()}\n`);
    });
  });
  return {
    display: await shown,
    stop: () => {
      stopping = true;
      return stopProcess(child);
    },
  };
}

/** Reads all a stream gives; the function returned tells the last `length` characters of it. */
export function keptTail(stream, length = 4000) {
  let tail = "";
  stream.on("data", (chunk) => (tail = (tail + chunk).slice(-length)));
  return () => tail;
}

/** Asks a child to end, and ends it if it has not within `graceMs`. */
function stopProcess(child, graceMs = 10000) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const forced = setTimeout(() => child.kill("SIGKILL"), graceMs);
    child.once("exit", () => {
      clearTimeout(forced);
      resolve();
    });
    child.kill("SIGTERM");
  });
}

/**
 * Runs every step of a test's clean-up in order, even when one fails, and then throws
 * the first failure: a step left out would leave its process running, and the test
 * file would never end.
 */
export async function stopAll(steps) {
  const failures = [];
  for (const step of steps) {
    try {
      await step();
    } catch (error) {
      failures.push(error);
    }
  }
  if (failures.length > 0) throw failures[0];
}

/** A fresh HOME and XDG folders for one run of the program. */
export function temporaryEnvironment(display) {
  const home = mkdtempSync(join(tmpdir(), "zintra-e2e-"));
  const env = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_RUNTIME_DIR: home,
    NO_AT_BRIDGE: "1",
    LANG: "C.UTF-8",
    // No session bus, hence no Secret Service: credentials go to the program's 0600 file
    // store inside this home. (A bus launched on demand would start a keyring that waits
    // for an unlock prompt nobody answers, and the test would hang.)
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, "no-session-bus")}`,
    // The web processes outlive the program by a moment; without a shader cache they
    // have nothing left to write into this home once the program has ended.
    MESA_SHADER_CACHE_DISABLE: "true",
  };
  if (display) env.DISPLAY = display;
  // The program's web processes may still be writing their caches for a moment after
  // the session closed, so removal retries while the folder keeps filling. One that is
  // still running by then would fill it for minutes (one CI run saw the retries run out
  // after four), so whatever still runs in this home is ended first, and named.
  const remove = () => {
    const left = processesOfHome(home);
    for (const { pid } of left) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // ended in the meantime
      }
    }
    if (left.length > 0) console.error(`ended what was still running in ${home}: ${left.map((p) => p.name).join(", ")}`);
    rmSync(home, { recursive: true, force: true, maxRetries: 100, retryDelay: 50 });
  };
  return { env, home, remove };
}

/**
 * WebKitWebDriver, started for one test file. `restart()` ends it and the programs it
 * started, and starts a new one on a new port: the way out of a driver that stopped
 * answering.
 */
export async function startDriver(env) {
  let child;
  let log = "";
  const driver = { base: "", env, log: () => log };
  const launch = async () => {
    const port = await freePort();
    child = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "ignore", "pipe"] });
    child.stderr.on("data", (chunk) => (log += chunk));
    driver.base = `http://127.0.0.1:${port}`;
    await waitFor("WebKitWebDriver to listen", async () => (await fetch(`${driver.base}/status`)).ok, 20000);
  };
  // The programs the driver started for its sessions; one whose session the driver lost
  // can no longer be closed through it.
  const programs = async () =>
    (await runCommand("pgrep", ["-P", String(child.pid)], { PATH: process.env.PATH })).stdout.split("\n").filter(Boolean);
  driver.endPrograms = async () => {
    for (const pid of await programs()) {
      try {
        process.kill(Number(pid), "SIGKILL");
      } catch {
        // It ended meanwhile.
      }
    }
  };
  // What is left of each program and of its links to the driver, for a session the driver lost.
  driver.whereabouts = async () => {
    const lines = [];
    for (const pid of await programs()) {
      const shell = { PATH: process.env.PATH };
      const inspector = (await runCommand("sh", ["-c", `tr '\\0' '\\n' </proc/${pid}/environ | grep ^WEBKIT_INSPECTOR_SERVER=`], shell))
        .stdout;
      const port = inspector.trim().split(":").pop();
      lines.push(`program ${pid}, inspector ${inspector.trim() || "none"}`);
      lines.push((await runCommand("ps", ["-o", "pid,stat,etime,args", "--ppid", pid], shell)).stdout.trim());
      if (port) lines.push((await runCommand("sh", ["-c", `ss -tnp | grep ':${port} '`], shell)).stdout.trim());
    }
    return lines.join("\n");
  };
  driver.stop = () => stopProcess(child);
  driver.restart = async () => {
    await driver.endPrograms();
    await driver.stop();
    log += "\n[the driver was started again]\n";
    await launch();
  };
  await launch();
  return driver;
}

/**
 * Resolves once no program holds the instance lock of `env`'s runtime folder. A closed
 * session's program may take a moment to end on a busy machine; a program started
 * before then would hand over to it and end, and the new session would never start.
 */
async function programEnded(env) {
  const lock = join(env.XDG_RUNTIME_DIR, "com.zintra.app", "instance.lock");
  if (!existsSync(lock)) return;
  await waitFor(
    "the closed program to end",
    async () => (await runCommand("flock", ["--nonblock", lock, "true"], { PATH: process.env.PATH })).code === 0,
    120000,
  );
}

// Far beyond any request's time on a loaded machine (a session's start included); a
// request the driver never answers would otherwise hold the test file until the run's
// own time limit.
const WEBDRIVER_REPLY_LIMIT_MS = 300000;

// A session's start, the program's launch included, takes seconds even on a loaded
// machine. Now and then the driver never answers one at all; past this bound the driver is
// started again. Read at each start, so that a test of the harness can shorten it.
const sessionStartLimitMs = () => Number(process.env.ZINTRA_E2E_SESSION_START_LIMIT_MS) || 150000;

// The driver hands the program it launches a port of its own choosing for the inspector
// link it then waits on; when another process has taken that port meanwhile, the program
// says so and the driver waits for ever. Seen in CI with many test files at once.
const INSPECTOR_PORT_TAKEN = "Failed to start remote inspector server";

// What a program prints when a second automation session reaches it. With two test files
// at once, two drivers can hand their programs the same inspector port: the one program
// that takes it is then reached by both drivers, and its first session is lost.
const SESSION_TAKEN_OVER = "another automation session started, in place of the one before";

/** A request the driver will not answer. */
class DriverSilent extends Error {}

/**
 * One WebDriver request. A session the driver no longer knows means the program has gone:
 * the error then carries the end of what the driver and the program printed, which is
 * where the reason is. `giveUp`, aborted with a reason, ends the wait before the time limit.
 * (One controller for both: a timeout's signal joined to another with `AbortSignal.any`
 * was seen never to fire.)
 */
async function request(method, url, body, driver, limitMs = WEBDRIVER_REPLY_LIMIT_MS, giveUp = new AbortController()) {
  const limit = setTimeout(() => giveUp.abort(`the driver did not answer within ${limitMs / 1000} s`), limitMs);
  let response;
  try {
    response = await fetch(url, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: giveUp.signal,
    });
  } catch (error) {
    clearTimeout(limit);
    if (!giveUp.signal.aborted) throw error;
    const printed = driver?.log ? `\n  the program's last output:\n${driver.log().slice(-4000)}` : "";
    throw new DriverSilent(`${method} ${url}: ${giveUp.signal.reason}${printed}`);
  }
  clearTimeout(limit);
  const reply = await response.json();
  if (!response.ok) {
    const gone =
      reply.value?.error === "invalid session id" && driver?.log
        ? `\n  the program's last output:\n${driver.log().slice(-4000)}\n  what is left of it:\n${await driver.whereabouts()}`
        : "";
    throw new Error(`${method} ${url}: ${reply.value?.error}: ${reply.value?.message}${gone}`);
  }
  return reply.value;
}

/**
 * One WebDriver session on the real program, started with `args`. Now and then the driver
 * loses a session while the program it started is still starting (the program says
 * "the automation session ended" before its page has mounted); that program is ended and
 * the session opened once more, and a second loss is the caller's failure.
 */
export async function openSession(driver, args = []) {
  const session = await startAnswered(driver, args);
  if (await keptThroughStart(session)) return session;
  console.error(`the driver lost its session while the program started; starting it again:\n${driver.log?.().slice(-2000) ?? ""}`);
  await session.close();
  return startAnswered(driver, args);
}

// A session's start that the driver never answers is tried once more on a new driver;
// a second silence is the caller's failure.
async function startAnswered(driver, args) {
  try {
    return await startSession(driver, args);
  } catch (error) {
    if (!(error instanceof DriverSilent) || !driver.restart) throw error;
    console.error(`${error.message}\nstarting the driver again`);
    await driver.restart();
    if (driver.env?.XDG_RUNTIME_DIR) await programEnded(driver.env);
    return startSession(driver, args);
  }
}

// Waits for the front end to mount, and answers false only if the session was lost first.
async function keptThroughStart(session) {
  try {
    await waitFor("the front end to mount", () =>
      frontEndMounted(session).catch((error) => (session.lost ? "lost" : Promise.reject(error))),
    );
  } catch {
    // Not mounted yet on a loaded machine: the caller's own wait goes on.
  }
  return !session.lost;
}

// Aborts `controller` with `reason` once what the driver and its programs print from `from`
// on (by default, from now on) holds `text`; answers the function that stops watching.
function abortWhenPrinted(driver, text, reason, controller, from = driver.log?.().length ?? 0) {
  // Each look reads only what came since the last, and enough before it for a line cut in two.
  const watch = setInterval(() => {
    const printed = driver.log?.() ?? "";
    if (printed.slice(from).includes(text)) controller.abort(reason);
    from = Math.max(from, printed.length - text.length);
  }, 100);
  watch.unref();
  return () => clearInterval(watch);
}

// Asks the driver for a session, and stops waiting once the program it launched has said
// it could not take its inspector port.
async function createSession(driver, capabilities) {
  const portTaken = new AbortController();
  const reason = "the program could not take the inspector port the driver gave it";
  const stopWatching = abortWhenPrinted(driver, INSPECTOR_PORT_TAKEN, reason, portTaken);
  const printedBefore = driver.log?.().length ?? 0;
  try {
    const created = await request("POST", `${driver.base}/session`, capabilities, driver, sessionStartLimitMs(), portTaken);
    // The driver may have reached another program on that port before the line was read.
    if (driver.log?.().slice(printedBefore).includes(INSPECTOR_PORT_TAKEN)) throw new DriverSilent(reason);
    return created;
  } finally {
    stopWatching();
  }
}

async function startSession(driver, args) {
  const capabilities = {
    capabilities: {
      // The driver passes no flag of its own to a custom binary; "--automation" is how
      // the program learns it may hand its main window to the driver.
      alwaysMatch: { "webkitgtk:browserOptions": { binary: executable, args: ["--automation", ...args] } },
    },
  };
  const printedBefore = driver.log?.().length ?? 0;
  const created = await createSession(driver, capabilities);
  const url = `${driver.base}/session/${created.sessionId}`;
  // Once the driver has lost the session, nothing closes its program but ending it.
  let lost = false;
  // A program whose session another driver took over says so; this driver would then
  // never answer a request of the session again. The other driver may reach the program
  // while this one's start is still under way, so the watch reads from before it.
  const takenOver = new AbortController();
  const reason = "another driver took over this program's automation session";
  const stopWatching = abortWhenPrinted(driver, SESSION_TAKEN_OVER, reason, takenOver, printedBefore);
  takenOver.signal.addEventListener("abort", () => {
    lost = true;
    stopWatching();
  });
  const call = (method, path, body) => {
    const giveUp = new AbortController();
    const follow = () => giveUp.abort(takenOver.signal.reason);
    if (takenOver.signal.aborted) follow();
    else takenOver.signal.addEventListener("abort", follow, { once: true });
    return request(method, `${url}${path}`, body, driver, WEBDRIVER_REPLY_LIMIT_MS, giveUp)
      .catch((error) => {
        lost ||= error.message.includes(": invalid session id:");
        throw error;
      })
      .finally(() => takenOver.signal.removeEventListener("abort", follow));
  };
  const session = {
    id: created.sessionId,
    get lost() {
      return lost;
    },
    get: (path) => call("GET", path),
    post: (path, body = {}) => call("POST", path, body),
    close: async () => {
      await call("DELETE", "").catch(() => {});
      stopWatching();
      // The driver whose session was taken over still holds it: a new one starts clean.
      if (takenOver.signal.aborted && driver.restart) await driver.restart();
      else if (lost) await driver.endPrograms?.();
      if (!driver.env?.XDG_RUNTIME_DIR) return;
      try {
        await programEnded(driver.env);
      } catch (error) {
        await driver.endPrograms?.();
        throw error;
      }
    },
    /** Runs a script in the page and returns its value. */
    execute: (script, args = []) => call("POST", "/execute/sync", { script, args }),
    /** Sends one call through the page's bridge and resolves with {ok, value}. */
    invoke: (cmd, commandArgs = {}) => call("POST", "/execute/async", { script: INVOKE_THROUGH_BRIDGE, args: [cmd, commandArgs] }),
  };
  await session.post("/timeouts", { script: 15000, pageLoad: 10000 });
  return session;
}

// Speaks the page bridge's own protocol: a message to the "zintra" handler, answered
// through the promise its postMessage returns (with a number for a large answer, whose
// text the page's bridge holds).
const INVOKE_THROUGH_BRIDGE = `
  const [cmd, args, done] = arguments;
  const textOf = (answer) => (typeof answer === "number" ? window.__zintraBridge.take(answer) : answer);
  window.webkit.messageHandlers.zintra
    .postMessage(JSON.stringify({ kind: "invoke", cmd, args }))
    .then((answer) => done({ ok: true, value: JSON.parse(textOf(answer)) }), (error) => done({ ok: false, value: error.message }));
`;

/** Ids of the visible top-level windows titled exactly "Zintra" on `display`. */
export async function visibleMainWindows(display) {
  const result = await runCommand("xdotool", ["search", "--onlyvisible", "--name", "^Zintra$"], {
    PATH: process.env.PATH,
    DISPLAY: display,
  });
  return result.stdout.split("\n").filter(Boolean);
}

/** The front end has mounted its root into the host document. */
export function frontEndMounted(session) {
  return session.execute(
    "return document.readyState === 'complete' && !!document.getElementById('root') && document.getElementById('root').children.length > 0;",
  );
}
