// Shared pieces of the view tests: a static server for dist/, Debian's
// Chromium driven headless, and a faked native bridge injected before any
// page script runs.
import { createServer } from "node:http";
import { mkdtemp, readFile, rm, stat } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const DIST = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../dist");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".mp3": "audio/mpeg",
};

/** Serves dist/ like the program's own scheme: unknown paths get the host document. */
export async function startServer() {
  const server = createServer(async (req, res) => {
    const pathname = decodeURIComponent(new URL(req.url, "http://x").pathname);
    let file = path.join(DIST, path.normalize(pathname).replace(/^(\.\.[/\\])+/, ""));
    if (!file.startsWith(DIST)) file = path.join(DIST, "index.html");
    try {
      if (!(await stat(file)).isFile()) throw new Error("not a file");
    } catch {
      file = path.join(DIST, "index.html");
    }
    res.setHeader("Content-Type", TYPES[path.extname(file)] ?? "application/octet-stream");
    res.end(await readFile(file));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((resolve) => server.close(resolve)) };
}

const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/** A fresh browser profile in a new empty folder, removed on close. */
async function launchProfile(locale) {
  const profile = await mkdtemp(path.join(tmpdir(), "zintra-views-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    args: CHROMIUM_ARGS,
    viewport: { width: 1400, height: 900 },
    locale,
  });
  return {
    context,
    close: async () => {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

/**
 * The native side as the page sees it. Its state lives in localStorage under
 * "__fake." keys so that it survives reloads like the real program's does.
 */
function fakeBridge(label) {
  window.__ZINTRA_LABEL__ = label;
  const calls = [];
  window.__fakeCalls = calls;
  const state = {
    get signedIn() {
      return localStorage.getItem("__fake.signedIn") === "true";
    },
    set signedIn(value) {
      localStorage.setItem("__fake.signedIn", String(value));
    },
  };
  const PASSWORD = "correct horse battery";
  const status = () => ({ baseUrl: "https://api.example.test", signedIn: state.signedIn, userId: state.signedIn ? "user-1" : null });
  const handlers = {
    backend_status: () => status(),
    backend_auth_login: ({ request }) => {
      if (request.email === "busy@example.test") throw 'status 429: {"error":"too_many_requests","retryAfter":7}';
      if (request.password !== PASSWORD) throw "status 401: invalid credentials";
      state.signedIn = true;
      return { user: { id: "user-1", email: request.email }, device: { id: "d1" } };
    },
    backend_auth_register: ({ request }) => {
      state.signedIn = true;
      return { user: { id: "user-1", email: request.email }, device: { id: "d1" } };
    },
    backend_auth_clear: () => {
      state.signedIn = false;
      return status();
    },
    backend_me: () => {
      if (!state.signedIn) throw "status 401: sign in to cloud sync first";
      return { user: { id: "user-1", email: "ada@example.test", displayName: "Ada Lovelace", avatarUrl: null }, device: { id: "d1" } };
    },
    tasks_list: () => [],
    window_minimize: () => null,
    window_maximize: () => null,
    window_close: () => null,
    open_external: () => null,
    "plugin:window|start_dragging": () => null,
  };
  const deliver = (fn) => setTimeout(fn, 5);
  window.webkit = {
    messageHandlers: {
      zintra: {
        postMessage(text) {
          const message = JSON.parse(text);
          calls.push(message);
          const bridge = window.__zintraBridge;
          return new Promise((resolve, reject) =>
            deliver(() => {
              if (message.kind === "emit") {
                if (message.target === null || message.target === label) bridge.event(message.event, message.payload);
                return resolve(null);
              }
              const handler = handlers[message.cmd];
              if (!handler) return reject(new Error(`Command ${message.cmd} not found`));
              try {
                resolve(JSON.stringify(handler(message.args ?? {}) ?? null));
              } catch (error) {
                reject(new Error(String(error)));
              }
            }),
          );
        },
      },
    },
  };
}

/** A page with the faked bridge in its own profile; `signedIn` presets the fake backend's session. */
export async function openPage(url, { label = "main", signedIn = false, locale = "en-US", hash = "" } = {}) {
  const { context, close } = await launchProfile(locale);
  await context.addInitScript(fakeBridge, label);
  // These views are a returning user's: the getting-started tour has been taken.
  await context.addInitScript(() => {
    if (localStorage.getItem("zintra.onboarding") === null)
      localStorage.setItem("zintra.onboarding", JSON.stringify({ completedVersion: 1, answers: { workKind: null, watch: [] } }));
  });
  if (signedIn) {
    await context.addInitScript(() => {
      if (localStorage.getItem("__fake.signedIn") === null) localStorage.setItem("__fake.signedIn", "true");
    });
  }
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(`${url}/index.html${hash}`);
  return { page, context, errors, close };
}

export const SHOTS = process.env.ZINTRA_SHOTS ?? "";

/** Saves a screenshot when ZINTRA_SHOTS names a folder; used to look at the views by eye. */
export async function shot(page, name) {
  if (SHOTS) await page.screenshot({ path: path.join(SHOTS, `${name}.png`) });
}
