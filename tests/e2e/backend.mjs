// The fake backend as a process of its own (tests/support/fake_backend_server), and
// a program environment that points zintra at it.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

export const fakeBackendServer = process.env.ZINTRA_FAKE_BACKEND_SERVER;
// When set, the tests run against this real zintra-server instead of the fake.
export const realServer = process.env.ZINTRA_E2E_SERVER;

/**
 * Starts the fake backend; resolves with its base URL and a stop function.
 * `accounts` are created before it answers: [{ email, password, displayName }];
 * `ai` seeds every account's assistant documents: { profile, memory }.
 */
export async function startFakeBackend(accounts = [], ai = {}) {
  if (realServer) return startRealServer(accounts);
  if (!fakeBackendServer) throw new Error("ZINTRA_FAKE_BACKEND_SERVER must name the fake backend server (tests/e2e/run.sh looks for it)");
  const args = accounts.flatMap((a) => ["--account", a.email, a.password, ...(a.displayName ? [a.displayName] : [])]);
  if (ai.profile !== undefined) args.push("--ai-profile", ai.profile);
  if (ai.memory !== undefined) args.push("--ai-memory", ai.memory);
  // Its standard input stays open as a pipe: the server ends when that closes.
  const child = spawn(fakeBackendServer, args, { stdio: ["pipe", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", (line) => resolve(line.trim()));
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`the fake backend ended early with status ${code}`)));
  });
  const stop = () =>
    child.exitCode !== null || child.signalCode !== null
      ? Promise.resolve()
      : new Promise((resolve) => {
          child.once("exit", resolve);
          child.kill("SIGTERM");
        });
  return { url, stop };
}

/**
 * Scripts the assistant's next chat stream: `steps` are [{ waitMs, event }], the
 * events the backend sends in turn, each after its pause.
 */
export async function scriptChat(backendUrl, steps) {
  const answer = await fetch(`${backendUrl}/test/chat-script`, { method: "POST", body: JSON.stringify({ steps }) });
  if (answer.status !== 204) throw new Error(`scripting the chat answered ${answer.status}`);
}

/**
 * Starts zintra-server (ZINTRA_E2E_SERVER) on a fresh SQLite folder and a free port, and
 * registers `accounts` through its own API; resolves as startFakeBackend does.
 */
async function startRealServer(accounts) {
  const data = mkdtempSync(join(tmpdir(), "zintra-e2e-server-"));
  const child = spawn(realServer, ["serve", "--listen", "127.0.0.1:0", "--data", data], {
    stdio: ["ignore", "inherit", "pipe"],
  });
  const url = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stderr });
    lines.on("line", (line) => {
      const serving = line.match(/serving on (http:\/\/\S+)/);
      if (serving) resolve(serving[1]);
      else process.stderr.write(`${line}\n`);
    });
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`zintra-server ended early with status ${code}`)));
  });
  for (const account of accounts) {
    const answer = await fetch(`${url}/v1/auth/register`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({
        email: account.email,
        password: account.password,
        ...(account.displayName ? { displayName: account.displayName } : {}),
        deviceName: "e2e seed",
        devicePlatform: "windows",
      }),
    });
    if (answer.status !== 201) throw new Error(`registering ${account.email} answered ${answer.status}: ${await answer.text()}`);
  }
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null)
      await new Promise((resolve) => {
        child.once("exit", resolve);
        child.kill("SIGTERM");
      });
    rmSync(data, { recursive: true, force: true });
  };
  return { url, stop };
}
