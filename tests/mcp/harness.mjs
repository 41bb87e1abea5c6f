// Starts zintra-mcp-test-server (the MCP server over a fresh store in its own
// process) and talks to it: its address and token, and what its store holds.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export function testServerPath() {
  const path = process.env.ZINTRA_MCP_TEST_SERVER;
  if (!path) throw new Error("set ZINTRA_MCP_TEST_SERVER to the zintra-mcp-test-server executable");
  return path;
}

// `path` and `args` start another server that announces itself the same way.
export async function startTestServer(path = testServerPath(), args = []) {
  const child = spawn(path, args, { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const next = async () => {
    const { value, done } = await lines.next();
    if (done) throw new Error("zintra-mcp-test-server ended early");
    return JSON.parse(value);
  };
  const { port, token } = await next();
  const ask = async (what) => {
    child.stdin.write(`${what}\n`);
    return next();
  };
  return {
    url: new URL(`http://127.0.0.1:${port}/mcp`),
    token,
    storedTasks: () => ask("tasks"),
    storedNotes: () => ask("notes"),
    events: () => ask("events"),
    async stop() {
      const ended = new Promise((resolve) => child.once("exit", resolve));
      child.stdin.end();
      return ended;
    },
  };
}
