// The fake backend as a process of its own (tests/support/fake_backend_server), and
// a program environment that points zintra at it.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export const fakeBackendServer = process.env.ZINTRA_FAKE_BACKEND_SERVER;

/**
 * Starts the fake backend; resolves with its base URL and a stop function.
 * `accounts` are created before it answers: [{ email, password, displayName }];
 * `ai` seeds every account's assistant documents: { profile, memory }.
 */
export async function startFakeBackend(accounts = [], ai = {}) {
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
