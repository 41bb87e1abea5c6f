// The fake backend as a process of its own (tests/support/fake_backend_server), or the
// real zintra-server with the scripted fake provider behind it
// (tests/support/fake_provider_server), and a program environment that points zintra
// at either. The assistant's helpers below script and read whichever runs.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

export const fakeBackendServer = process.env.ZINTRA_FAKE_BACKEND_SERVER;
export const fakeProviderServer = process.env.ZINTRA_FAKE_PROVIDER_SERVER;
// When set, the tests run against this real zintra-server instead of the fake.
export const realServer = process.env.ZINTRA_E2E_SERVER;
// Whether the real server's assistant answers from the scripted provider, as the cases
// for what the fake backend does not serve (flashcard drafts, the day's briefing) need.
export const realAssistant = Boolean(realServer && fakeProviderServer);
// When set (a PostgreSQL cluster's URL, as scripts/with_postgres.sh gives), each real server is
// ZINTRA_E2E_PROCESSES processes (default 2) on a database of its own there, behind the
// cluster proxy (ZINTRA_CLUSTER_PROXY, tests/support/cluster_proxy_server).
const clusterDatabases = process.env.ZINTRA_E2E_POSTGRES_URL;
const clusterProxy = process.env.ZINTRA_CLUSTER_PROXY;
const clusterProcesses = Number(process.env.ZINTRA_E2E_PROCESSES || 2);
let databasesMade = 0;

// The fake provider behind each real server started here: server URL → provider URL (without /v1).
const providers = new Map();

/** Whether `backendUrl` is a real server whose assistant answers from the scripted provider. */
export const hasScriptedProvider = (backendUrl) => providers.has(backendUrl);

function stopChild(child) {
  return child.exitCode !== null || child.signalCode !== null
    ? Promise.resolve()
    : new Promise((resolve) => {
        child.once("exit", resolve);
        child.kill("SIGTERM");
      });
}

/**
 * Starts a test-support server that prints its base URL as its first line and ends
 * when its standard input (kept open as a pipe) closes; resolves with the URL and a stop.
 */
async function startPrintingServer(path, args, name) {
  const child = spawn(path, args, { stdio: ["pipe", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", (line) => resolve(line.trim()));
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`${name} ended early with status ${code}`)));
  });
  return { url, stop: () => stopChild(child) };
}

/**
 * Starts the fake backend; resolves with its base URL and a stop function.
 * `accounts` are created before it answers: [{ email, password, displayName }];
 * `ai` seeds every account's assistant documents: { profile, memory }.
 * With ZINTRA_E2E_SERVER set, starts that real server instead (see startRealServer;
 * `options` are its own).
 */
export async function startFakeBackend(accounts = [], ai = {}, options = {}) {
  if (realServer) return startRealServer(accounts, options);
  if (!fakeBackendServer) throw new Error("ZINTRA_FAKE_BACKEND_SERVER must name the fake backend server (tests/e2e/run.sh looks for it)");
  const args = accounts.flatMap((a) => ["--account", a.email, a.password, ...(a.displayName ? [a.displayName] : [])]);
  if (ai.profile !== undefined) args.push("--ai-profile", ai.profile);
  if (ai.memory !== undefined) args.push("--ai-memory", ai.memory);
  return startPrintingServer(fakeBackendServer, args, "the fake backend");
}

/**
 * Scripts the assistant's next chat stream: `steps` are [{ waitMs, event }], the
 * events the fake backend sends in turn, each after its pause. Behind a real server
 * the same steps become the provider's replies: deltas its text, a step's tool one of
 * its tool calls (the server runs it and sends its own step, commit and tool events),
 * text after a tool call the reply to the next round; `done` ends the script.
 */
export async function scriptChat(backendUrl, steps) {
  if (hasScriptedProvider(backendUrl)) return scriptProvider(backendUrl, providerRepliesOf(steps), "chat");
  const answer = await fetch(`${backendUrl}/test/chat-script`, { method: "POST", body: JSON.stringify({ steps }) });
  if (answer.status !== 204) throw new Error(`scripting the chat answered ${answer.status}`);
}

function providerRepliesOf(steps) {
  const replies = [];
  let reply = { text: [], toolCalls: [], pauseMs: 0 };
  for (const { waitMs = 0, event } of steps) {
    if (event.kind === "done") break;
    if (event.kind === "delta" && reply.toolCalls.length > 0) {
      replies.push(reply);
      reply = { text: [], toolCalls: [], pauseMs: 0 };
    }
    reply.pauseMs = Math.max(reply.pauseMs, waitMs);
    if (event.kind === "delta") reply.text.push(event.text);
    else if (event.kind === "step" && event.tool) reply.toolCalls.push({ name: event.tool, arguments: event.args ?? "{}" });
  }
  if (reply.text.length > 0 || reply.toolCalls.length > 0) replies.push(reply);
  return replies;
}

/**
 * Queues replies of the real server's scripted provider: [{ text: [pieces], toolCalls:
 * [{ name, arguments }], pauseMs }], taken by the chat's completions (`chat`), the
 * one-shot calls' (`oneShot`) or any.
 */
export async function scriptProvider(backendUrl, replies, taker = "any") {
  await postToProvider(backendUrl, "script", { replies: replies.map((reply) => ({ for: taker, ...reply })) });
}

/** Makes each answer the real server's scripted provider speaks from now on `lengthMs` long. */
export async function setSpokenLength(backendUrl, lengthMs) {
  await postToProvider(backendUrl, "speech", { lengthMs });
}

async function postToProvider(backendUrl, route, body) {
  const provider = providers.get(backendUrl);
  if (!provider) throw new Error(`${backendUrl} has no scripted provider behind it`);
  const answer = await fetch(`${provider}/test/${route}`, { method: "POST", body: JSON.stringify(body) });
  if (answer.status !== 204) throw new Error(`the provider's ${route} answered ${answer.status}: ${await answer.text()}`);
}

/** What the real server's scripted provider received: completions, transcriptions' audio files or speeches. */
export async function providerReceived(backendUrl, what = "completions") {
  const answer = await fetch(`${providers.get(backendUrl)}/test/${what}`);
  if (answer.status !== 200) throw new Error(`reading the provider's ${what} answered ${answer.status}`);
  return answer.json();
}

/**
 * The dictations sent for transcription so far, oldest first, as { format, bytes, head }
 * (head: the audio's first four bytes): as the fake backend received them, or as the
 * real server forwarded them to the scripted provider (the format from the file's name).
 */
export async function transcriptionRequests(backendUrl) {
  if (hasScriptedProvider(backendUrl))
    return (await providerReceived(backendUrl, "transcriptions")).map(({ fileName, bytes, head }) => ({
      format: fileName.split(".").at(-1),
      bytes,
      head,
    }));
  const answer = await fetch(`${backendUrl}/test/transcription-requests`);
  if (answer.status !== 200) throw new Error(`reading the transcription requests answered ${answer.status}`);
  return answer.json();
}

/**
 * What the assistant was asked in each chat request so far, oldest first, as
 * { context, turns }: the fake backend's chat requests (their dynamic context and
 * history), or the provider's chat completions (their system message and the rest).
 * A real server asks the provider once per round of a turn that uses tools.
 */
export async function assistantRequests(backendUrl) {
  if (hasScriptedProvider(backendUrl)) {
    const completions = (await providerReceived(backendUrl)).filter((body) => body.tools);
    return completions.map(({ messages }) => ({ context: messages[0].content, turns: messages.slice(1) }));
  }
  const answer = await fetch(`${backendUrl}/test/chat-requests`);
  if (answer.status !== 200) throw new Error(`reading the chat requests answered ${answer.status}`);
  return (await answer.json()).map((request) => ({ context: request.dynamicContext, turns: request.history }));
}

/** One zintra-server process; resolves with it and its URL once it serves. */
async function startServerProcess(args, env) {
  const child = spawn(realServer, args, { stdio: ["ignore", "inherit", "pipe"], env });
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
  return { child, url };
}

/** A fresh database on the cluster of ZINTRA_E2E_POSTGRES_URL; its URL. */
function madeDatabase() {
  const name = `e2e_${process.pid}_${++databasesMade}`;
  execFileSync("psql", [clusterDatabases, "-q", "-c", `CREATE DATABASE ${name}`]);
  // postgresql://user@host/database?options: the database is the path after the authority.
  const path = clusterDatabases.indexOf("/", clusterDatabases.indexOf("://") + 3);
  const options = clusterDatabases.indexOf("?", path);
  return `${clusterDatabases.slice(0, path)}/${name}${options < 0 ? "" : clusterDatabases.slice(options)}`;
}

/**
 * Starts zintra-server (ZINTRA_E2E_SERVER) on a fresh SQLite folder and a free port, and
 * registers `accounts` through its own API; resolves as startFakeBackend does. With
 * `provider` (the default when ZINTRA_FAKE_PROVIDER_SERVER names the fake provider) its
 * assistant, dictation and voice are pointed at a scripted fake provider of its own.
 */
async function startRealServer(accounts, { provider: withProvider = Boolean(fakeProviderServer) } = {}) {
  // What is started so far is stopped again when a later part fails to start: a child left
  // running would keep the test file's process alive, and the run would wait on it forever.
  const started = [];
  const stop = async () => {
    for (const stopPart of started.splice(0).reverse()) await stopPart();
  };
  try {
    return { ...(await startRealServerParts(accounts, withProvider, started)), stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

async function startRealServerParts(accounts, withProvider, started) {
  const data = mkdtempSync(join(tmpdir(), "zintra-e2e-server-"));
  started.push(() => rmSync(data, { recursive: true, force: true }));
  const provider = withProvider ? await startPrintingServer(fakeProviderServer, [], "the fake provider") : null;
  if (provider) started.push(provider.stop);
  const env = { ...process.env };
  if (provider) {
    env.ZINTRA_AI_BASE_URL = provider.url;
    env.ZINTRA_AI_MODEL = "fake/scripted";
    env.ZINTRA_AI_TRANSCRIPTION_BASE_URL = provider.url;
    env.ZINTRA_AI_SPEECH_BASE_URL = provider.url;
  }
  // Strict: a request of the program that breaks the protocol fails the test with a 400.
  const args = ["serve", "--listen", "127.0.0.1:0", "--data", data, "--strict-client"];
  const processes = [];
  started.push(() => Promise.all(processes.map((server) => stopChild(server.child))));
  let url;
  if (clusterDatabases) {
    if (!clusterProxy) throw new Error("ZINTRA_CLUSTER_PROXY must name the cluster proxy (tests/e2e/run.sh looks for it)");
    // The processes share the data folder (their master key and attachments) and the database.
    args.push("--database", madeDatabase());
    for (let i = 0; i < clusterProcesses; i++) processes.push(await startServerProcess(args, env));
    const proxy = await startPrintingServer(
      clusterProxy,
      processes.map((server) => new URL(server.url).port),
      "the cluster proxy",
    );
    started.push(proxy.stop);
    url = proxy.url;
  } else {
    processes.push(await startServerProcess(args, env));
    url = processes[0].url;
  }
  if (provider) {
    providers.set(url, provider.url.replace(/\/v1$/, ""));
    started.push(() => providers.delete(url));
  }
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
  return { url };
}

/** The server's API as a device of its own would call it: signs in, then sends as that client. */
export async function serverSession(backendUrl, { email, password }) {
  const login = await fetch(`${backendUrl}/v1/auth/login`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ email, password, deviceName: "e2e helper", devicePlatform: "windows" }),
  });
  if (login.status !== 200) throw new Error(`signing in ${email} answered ${login.status}: ${await login.text()}`);
  const { accessToken } = await login.json();
  return async (method, path, body) => {
    const headers = { authorization: `Bearer ${accessToken}`, "x-zintra-client": "e2e-helper" };
    if (body !== undefined) headers["content-type"] = "application/json";
    const answer = await fetch(`${backendUrl}${path}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    if (answer.status >= 300) throw new Error(`${method} ${path} answered ${answer.status}: ${await answer.text()}`);
    return answer.json();
  };
}

/** Waits until the real server holds a record of `account`'s `collection` that `matches`; resolves with it. */
export async function waitForServerRecord(backendUrl, account, collection, matches) {
  const asAccount = await serverSession(backendUrl, account);
  const deadline = Date.now() + 20_000;
  for (;;) {
    const found = (await asAccount("GET", `/v1/workspace/${collection}`)).find(matches);
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`no such ${collection} record reached the server`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/**
 * On the real server, `owner` shares their record with each of `recipients`, who accept:
 * what a seeded record's `sharedWith` stands for on the fake, which keeps it as saved.
 * Waits until the owner's program has pushed the record.
 */
export async function shareOnRealServer(backendUrl, owner, collection, objectId, recipients) {
  const asOwner = await serverSession(backendUrl, owner);
  await waitForServerRecord(backendUrl, owner, collection, (record) => record.id === objectId);
  for (const recipient of recipients) {
    const share = await asOwner("POST", "/v1/shares", { collection, objectId, recipientEmail: recipient.email });
    const asRecipient = await serverSession(backendUrl, recipient);
    await asRecipient("POST", `/v1/shares/${encodeURIComponent(share.id)}/respond`, { action: "accept" });
  }
}
