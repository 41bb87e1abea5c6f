// Load on the MCP server over loopback, from this process against the server in
// its own (zintra-mcp-test-server): 20 clients, each with its own keep-alive
// connection, send JSON-RPC requests back to back for a bounded time.
//   ping         the HTTP layer, the guard and JSON-RPC, no store
//   task_create  tools/call that writes a task (unique title per request)
//   tasks_list   tools/call that reads a page of the tasks
// The baselines run alone after it, under the same load, in the same run
// (zintra-bench-minimal-mcp): ping against a minimal server answering on its
// reading thread, task_create against the same server making one durable SQLite
// insert per request (SQLite syncing each commit inside its write lock). Each of the
// server's creates is answered once its commit is on disk, but creates that meet
// share a commit (one stays open for the creates waiting while an earlier commit's
// sync runs), and the log is synced after the write lock is let go, so that a sync
// overlaps the next creates: the run says so beside the figure. Each phase reports
// throughput and latency percentiles, and the ratio of its throughput to its
// baseline's (goals: at least 0.5). Every
// request carries its own id: a request without exactly one reply with that id
// fails the run, and so does a store that does not hold exactly one task per
// create that was answered.
//   node load.bench.mjs <zintra-mcp-test-server> <zintra-bench-minimal-mcp> [--short]
import { performance } from "node:perf_hooks";
import { Worker } from "node:worker_threads";
import { startTestServer } from "../../tests/mcp/harness.mjs";

const [serverPath, minimalPath, mode] = process.argv.slice(2);
if (!serverPath || !minimalPath) {
  console.error("usage: node load.bench.mjs <zintra-mcp-test-server> <zintra-bench-minimal-mcp> [--short]");
  process.exit(2);
}
process.env.ZINTRA_MCP_TEST_SERVER = serverPath;
const short = mode === "--short";
const clients = 20;
const seconds = short ? { ping: 2, write: 2, read: 2 } : { ping: 10, write: 20, read: 20 };
const goal = 0.5;

const workers = 4;
let nextId = 1;

/** One phase: the clients spread over a few worker threads, their figures joined. */
async function phase(server, name, duration, kind) {
  const started = performance.now();
  const parts = await Promise.all(
    Array.from({ length: workers }, (_, worker) => {
      const clientIndexes = Array.from({ length: clients }, (_, index) => index).filter((index) => index % workers === worker);
      const firstId = nextId;
      nextId += 1e9;
      const thread = new Worker(new URL("./load_clients.mjs", import.meta.url), {
        workerData: { url: server.url.href, token: server.token, clientIndexes, seconds: duration, kind, firstId },
      });
      return new Promise((resolve, reject) => {
        thread.once("message", resolve);
        thread.once("error", reject);
      });
    }),
  );
  const elapsed = (performance.now() - started) / 1000;
  const latencies = parts.flatMap((part) => part.latencies).sort((a, b) => a - b);
  const at = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))];
  const sum = (key) => parts.reduce((total, part) => total + part[key], 0);
  const requests = sum("requests");
  return { name, requests, perSecond: requests / elapsed, p50: at(0.5), p99: at(0.99), failures: sum("failures"), lost: sum("lost") };
}

/** One phase against a baseline server started alone for it. */
async function baseline(mode, name, duration, kind) {
  const minimal = await startTestServer(minimalPath, [mode]);
  try {
    return await phase(minimal, name, duration, kind);
  } finally {
    await minimal.stop();
  }
}

const line = (result, against) =>
  `${result.name.padEnd(22)} ${result.requests.toString().padStart(7)} requests ` +
  `${result.perSecond.toFixed(0).padStart(6)}/s  p50 ${result.p50.toFixed(2)} ms  p99 ${result.p99.toFixed(2)} ms` +
  (against ? `  ratio ${(result.perSecond / against.perSecond).toFixed(3)} (goal >= ${goal})` : "") +
  `  failed ${result.failures}  unanswered or twice ${result.lost}`;

const server = await startTestServer();
let failed = false;
let ping, write, read, stored;
try {
  ping = await phase(server, "ping", seconds.ping, "ping");
  write = await phase(server, "task_create", seconds.write, "task_create");
  read = await phase(server, "tasks_list", seconds.read, "tasks_list");
  stored = await server.storedTasks();
} finally {
  await server.stop();
}
const minimalPing = await baseline("ping", "minimal server, ping", seconds.ping, "ping");
const minimalInsert = await baseline("insert", "minimal server, insert", seconds.write, "task_create");

const titles = new Set(stored.map((task) => task.title));
const writesStoredOnce = stored.length === write.requests && titles.size === stored.length;
console.log(`${clients} clients over loopback; ${short ? "short run" : "full run"}`);
console.log(line(minimalPing));
console.log(line(minimalInsert));
console.log(line(ping, minimalPing));
console.log(line(write, minimalInsert));
console.log(
  "  (each create answered once its commit is on disk; creates that meet while an earlier commit syncs share the " +
    "next commit, and a sync runs outside the write lock beside the next creates, where the baseline syncs inside " +
    "its lock, one insert at a time)",
);
console.log(line(read));
for (const result of [ping, write, read, minimalPing, minimalInsert]) failed ||= result.failures > 0 || result.lost > 0;
console.log(`store: ${stored.length} tasks for ${write.requests} creates, each title once: ${writesStoredOnce}`);
failed ||= !writesStoredOnce;
if (failed) {
  console.error("FAILED: a request was lost, answered twice, refused, or stored other than once");
  process.exit(1);
}
