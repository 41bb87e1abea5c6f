// The real server's start-up in the tests' own support (backend.mjs): a part that fails
// to start (a server process, its database, the proxy) fails the test file's start, and
// what did start is stopped again, so that the file ends rather than waiting forever on
// a child left running. Stand-in programs play the parts, so nothing needs building.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

const backendModule = new URL("./backend.mjs", import.meta.url).href;

// Tries to start a real server, says how it went, and ends once nothing keeps it alive.
const TRY_TO_START = `
  const { startFakeBackend } = await import(process.env.BACKEND_MODULE);
  try {
    await startFakeBackend([]);
    console.log("started");
  } catch (error) {
    console.log("refused: " + error.message);
  }
`;

function script(folder, name, body) {
  const path = join(folder, name);
  writeFileSync(path, `#!/bin/sh\n${body}\n`);
  chmodSync(path, 0o755);
  return path;
}

/** Runs TRY_TO_START with `env`; resolves with its output once it ends, or null if it never does. */
function tryToStart(env, patienceMs = 30000) {
  return new Promise((resolve) => {
    // A group of its own, so that what it leaves running can be ended with it.
    const child = spawn(process.execPath, ["--input-type=module", "-e", TRY_TO_START], {
      env,
      detached: true,
      stdio: ["ignore", "pipe", "inherit"],
    });
    let output = "";
    child.stdout.on("data", (chunk) => (output += chunk));
    const patience = setTimeout(() => {
      process.kill(-child.pid, "SIGKILL");
      resolve(null);
    }, patienceMs);
    child.once("exit", () => {
      clearTimeout(patience);
      resolve(output);
    });
  });
}

describe("a real server for the tests that cannot start", () => {
  let folder;
  let stand;

  before(() => {
    folder = mkdtempSync(join(tmpdir(), "zintra-e2e-start-"));
    const serving = `echo "serving on http://127.0.0.1:9" >&2\nexec sleep 600`;
    stand = {
      ends: script(folder, "ends", "exit 1"),
      serves: script(folder, "serves", serving),
      // Serves the first time, then ends: the second of two processes fails.
      servesOnce: script(folder, "serves-once", `mkdir "$ONCE" 2>/dev/null || exit 1\n${serving}`),
      provider: script(folder, "provider", "echo http://127.0.0.1:9/v1\nexec sleep 600"),
    };
  });

  after(() => rmSync(folder, { recursive: true, force: true }));

  // `psql` stands in for the cluster's psql (its exit status), which makes the database of
  // two processes behind the proxy; without it the server is one process on SQLite.
  const cases = [
    { name: "its only process ends at once", server: "ends" },
    { name: "its database cannot be made", server: "serves", psql: 1 },
    { name: "the second of its processes ends at once", server: "servesOnce", psql: 0 },
    { name: "the proxy in front of its processes ends at once", server: "serves", psql: 0 },
  ];
  for (const { name, server, psql } of cases)
    it(`fails the start and ends when ${name}`, async () => {
      const bin = mkdtempSync(join(folder, "bin-"));
      const env = { ...process.env, BACKEND_MODULE: backendModule, ONCE: join(bin, "once") };
      for (const name of ["ZINTRA_E2E_POSTGRES_URL", "ZINTRA_E2E_PROCESSES"]) delete env[name];
      Object.assign(env, {
        ZINTRA_E2E_SERVER: stand[server],
        ZINTRA_FAKE_PROVIDER_SERVER: stand.provider,
        ZINTRA_CLUSTER_PROXY: stand.ends,
      });
      if (psql !== undefined) {
        script(bin, "psql", `exit ${psql}`);
        env.PATH = `${bin}:${process.env.PATH}`;
        env.ZINTRA_E2E_POSTGRES_URL = "postgresql://zintra@/postgres?host=/nowhere";
      }
      const output = await tryToStart(env);
      assert.notEqual(output, null, "the start left a part running, and the file never ended");
      assert.match(output, /^refused: /);
    });
});
