// Load on the MCP server over loopback, from this process against the server in
// its own (zintra-mcp-test-server): 20 clients, each with its own keep-alive
// connection, send JSON-RPC requests back to back for a bounded time.
//   ping         the baseline: the HTTP layer, the guard and JSON-RPC, no store
//   task_create  tools/call that writes a task (unique title per request)
//   tasks_list   tools/call that reads a page of the tasks
// Each phase reports throughput and latency percentiles, and the ratio of its
// throughput to the baseline's. Every request carries its own id: a request
// without exactly one reply with that id fails the run, and so does a store
// that does not hold exactly one task per create that was answered.
//   node load.bench.mjs <zintra-mcp-test-server> [--short]
import http from "node:http";
import { performance } from "node:perf_hooks";
import { startTestServer } from "../../tests/mcp/harness.mjs";

const [serverPath, mode] = process.argv.slice(2);
if (!serverPath) {
  console.error("usage: node load.bench.mjs <zintra-mcp-test-server> [--short]");
  process.exit(2);
}
process.env.ZINTRA_MCP_TEST_SERVER = serverPath;
const short = mode === "--short";
const clients = 20;
const seconds = short ? { ping: 2, write: 2, read: 2 } : { ping: 10, write: 20, read: 20 };

let nextId = 1;
const answered = new Map(); // id -> replies seen

function post(agent, url, token, body) {
  return new Promise((resolve, reject) => {
    const request = http.request(
      url,
      { method: "POST", agent, headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" } },
      (response) => {
        const chunks = [];
        response.on("data", (chunk) => chunks.push(chunk));
        response.on("end", () => resolve({ status: response.statusCode, body: Buffer.concat(chunks).toString() }));
      },
    );
    request.on("error", reject);
    request.end(body);
  });
}

async function phase(server, name, duration, message) {
  const latencies = [];
  let failures = 0;
  const sent = [];
  const deadline = performance.now() + duration * 1000;
  const started = performance.now();
  const client = async (index) => {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    for (let n = 0; performance.now() < deadline; n++) {
      const id = nextId++;
      sent.push(id);
      const begun = performance.now();
      const reply = await post(agent, server.url, server.token, JSON.stringify({ jsonrpc: "2.0", id, ...message(index, n) }));
      latencies.push(performance.now() - begun);
      const parsed = reply.status === 200 ? JSON.parse(reply.body) : null;
      answered.set(parsed?.id, (answered.get(parsed?.id) ?? 0) + 1);
      if (!parsed || parsed.id !== id || parsed.error || parsed.result?.isError) failures++;
    }
    agent.destroy();
  };
  await Promise.all(Array.from({ length: clients }, (_, index) => client(index)));
  const elapsed = (performance.now() - started) / 1000;
  latencies.sort((a, b) => a - b);
  const at = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))];
  const lost = sent.filter((id) => answered.get(id) !== 1).length;
  return { name, requests: sent.length, perSecond: sent.length / elapsed, p50: at(0.5), p99: at(0.99), failures, lost };
}

const server = await startTestServer();
let failed = false;
try {
  const ping = await phase(server, "ping", seconds.ping, () => ({ method: "ping" }));
  const write = await phase(server, "task_create", seconds.write, (client, n) => ({
    method: "tools/call",
    params: { name: "task_create", arguments: { title: `load ${client}-${n}` } },
  }));
  const read = await phase(server, "tasks_list", seconds.read, () => ({
    method: "tools/call",
    params: { name: "tasks_list", arguments: { limit: 10 } },
  }));
  const stored = await server.storedTasks();
  const titles = new Set(stored.map((task) => task.title));
  const writesStoredOnce = stored.length === write.requests && titles.size === stored.length;

  console.log(`${clients} clients over loopback; ${short ? "short run" : "full run"}`);
  for (const result of [ping, write, read]) {
    console.log(
      `${result.name.padEnd(12)} ${result.requests.toString().padStart(7)} requests ` +
        `${result.perSecond.toFixed(0).padStart(6)}/s  p50 ${result.p50.toFixed(2)} ms  p99 ${result.p99.toFixed(2)} ms  ` +
        `ratio to ping ${(result.perSecond / ping.perSecond).toFixed(3)}  failed ${result.failures}  unanswered or twice ${result.lost}`,
    );
    failed ||= result.failures > 0 || result.lost > 0;
  }
  const duplicates = [...answered.entries()].filter(([id, count]) => id !== undefined && count > 1).length;
  console.log(`store: ${stored.length} tasks for ${write.requests} creates, each title once: ${writesStoredOnce}`);
  failed ||= !writesStoredOnce || duplicates > 0;
} finally {
  await server.stop();
}
if (failed) {
  console.error("FAILED: a request was lost, answered twice, refused, or stored other than once");
  process.exit(1);
}
