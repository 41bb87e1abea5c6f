// The clients of one phase of the MCP load, run in a worker thread so that the load
// is spread over several threads and the clients are not what limits the server.
// Each client has its own keep-alive connection and sends JSON-RPC requests back to
// back until the deadline; every request carries its own id, and the worker counts
// the requests that did not get exactly one answer with that id.
import http from "node:http";
import { performance } from "node:perf_hooks";
import { parentPort, workerData } from "node:worker_threads";

const { url, token, clientIndexes, seconds, kind, firstId } = workerData;

const messages = {
  ping: () => ({ method: "ping" }),
  task_create: (client, n) => ({
    method: "tools/call",
    params: { name: "task_create", arguments: { title: `load ${client}-${n}` } },
  }),
  tasks_list: () => ({ method: "tools/call", params: { name: "tasks_list", arguments: { limit: 10 } } }),
};

function post(agent, body) {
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

let nextId = firstId;
const answered = new Map(); // id -> replies seen
const sent = [];
const latencies = [];
let failures = 0;
const deadline = performance.now() + seconds * 1000;

async function client(index) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  for (let n = 0; performance.now() < deadline; n++) {
    const id = nextId++;
    sent.push(id);
    const begun = performance.now();
    const reply = await post(agent, JSON.stringify({ jsonrpc: "2.0", id, ...messages[kind](index, n) }));
    latencies.push(performance.now() - begun);
    const parsed = reply.status === 200 ? JSON.parse(reply.body) : null;
    answered.set(parsed?.id, (answered.get(parsed?.id) ?? 0) + 1);
    if (!parsed || parsed.id !== id || parsed.error || parsed.result?.isError) failures++;
  }
  agent.destroy();
}

await Promise.all(clientIndexes.map(client));
const lost = sent.filter((id) => answered.get(id) !== 1).length;
parentPort.postMessage({ requests: sent.length, latencies, failures, lost });
