// `cat` of a large file through a terminal pane of the real program to the page (the
// output events received and decoded there), against the same file read raw from a
// pty by the native baseline in the same run; with the program's main-thread share
// of the time and the longest gap between the page's frames while it ran.
//   node bench/window/terminal.bench.mjs <zintra> <zintra-bench-pty> [--short]
import { spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [executable, baseline, ...flags] = process.argv.slice(2);
if (!executable || !baseline) {
  console.error(
    "usage: terminal.bench.mjs <zintra> <zintra-bench-pty> [--short]",
  );
  process.exit(2);
}
const short = flags.includes("--short");
const megabytes = short ? 5 : 50;

process.env.ZINTRA_EXE = executable;
const {
  frontEndMounted,
  openSession,
  startDriver,
  startXServer,
  temporaryEnvironment,
  waitFor,
} = await import("../../tests/e2e/harness.mjs");
const { processOf } = await import("../../tests/e2e/processes.mjs");

const CLOCK_TICKS_PER_SECOND = 100;

function writeSample(file) {
  const line =
    "the quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ\n";
  const chunk = line
    .repeat(Math.ceil((1 << 20) / line.length))
    .slice(0, 1 << 20);
  writeFileSync(file, chunk.repeat(megabytes));
  return megabytes << 20;
}

function mainThreadTicks(pid) {
  const text = readFileSync(`/proc/${pid}/task/${pid}/stat`, "utf8");
  const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return Number(fields[11]) + Number(fields[12]);
}

// In the page: opens a pane, runs the command, and counts the decoded output until
// the end marker; resolves with the bytes, the time and the longest frame gap.
const THROUGH_THE_PAGE = `
  const [command, marker, done] = arguments;
  const handler = window.webkit.messageHandlers.zintra;
  const invoke = (cmd, args) => handler.postMessage(JSON.stringify({ kind: "invoke", cmd, args }));
  const paneId = "bench-" + Math.random().toString(36).slice(2);
  const bridge = window.__zintraBridge;
  const original = bridge.event.bind(bridge);
  let bytes = 0, tail = "", prompt = null, ended = null, start = 0, lastFrame = 0, longestGap = 0;
  const promptSeen = new Promise((resolve) => (prompt = resolve));
  const endSeen = new Promise((resolve) => (ended = resolve));
  bridge.event = (name, payload) => {
    if (name === "zintra://terminal" && payload.paneId === paneId && payload.kind === "output") {
      const text = atob(payload.data);
      bytes += text.length;
      tail = (tail + text).slice(-64);
      prompt();
      if (start && tail.includes(marker)) ended();
    }
    return original(name, payload);
  };
  const frame = (now) => {
    if (lastFrame) longestGap = Math.max(longestGap, now - lastFrame);
    lastFrame = now;
    if (!finished) requestAnimationFrame(frame);
  };
  let finished = false;
  (async () => {
    await invoke("terminal_open", { paneId, cwd: null, cols: 120, rows: 40 });
    await promptSeen;
    await new Promise((resolve) => setTimeout(resolve, 300));
    bytes = 0;
    start = performance.now();
    requestAnimationFrame(frame);
    await invoke("terminal_write", { paneId, data: command + "\\n" });
    await endSeen;
    const elapsed = performance.now() - start;
    finished = true;
    await invoke("terminal_close", { paneId });
    bridge.event = original;
    return { bytes, ms: elapsed, longestGap };
  })().then(done, (error) => done({ error: String(error) }));
`;

const x = await startXServer();
const home = temporaryEnvironment(x.display);
let driver;
let session;
try {
  const file = join(home.home, "sample.txt");
  const size = writeSample(file);

  const raw = spawnSync(baseline, [file], { encoding: "utf8" });
  if (raw.status !== 0) throw new Error(`the baseline failed: ${raw.stderr}`);
  const rawResult = JSON.parse(raw.stdout);
  if (rawResult.bytes < size)
    throw new Error(`the baseline read ${rawResult.bytes} of ${size} bytes`);

  driver = await startDriver(home.env);
  session = await openSession(driver);
  await session.post("/timeouts", { script: 600000 });
  await waitFor("the front end to mount", () => frontEndMounted(session));
  const pid = await waitFor("the program's process", () =>
    processOf("zintra", home.home),
  );
  const ticksBefore = mainThreadTicks(pid);
  const marker = "[bench-end]";
  const page = await session.post("/execute/async", {
    script: THROUGH_THE_PAGE,
    args: [`stty raw -echo; cat '${file}'; printf '[%s]' bench-end`, marker],
  });
  if (page.error) throw new Error(page.error);
  const mainSeconds =
    (mainThreadTicks(pid) - ticksBefore) / CLOCK_TICKS_PER_SECOND;
  if (page.bytes < size)
    throw new Error(`the page received ${page.bytes} of ${size} bytes`);

  const mb = size / (1 << 20);
  const rawRate = rawResult.bytes / (1 << 20) / rawResult.seconds;
  const pageRate = page.bytes / (1 << 20) / (page.ms / 1000);
  console.log(`cat of ${mb} MiB through a terminal pane:`);
  console.log(
    `  raw pty read (baseline)   ${rawRate.toFixed(1)} MiB/s (${(rawResult.seconds * 1000).toFixed(0)} ms)`,
  );
  console.log(
    `  to the page               ${pageRate.toFixed(1)} MiB/s (${page.ms.toFixed(0)} ms)`,
  );
  console.log(`  page / raw                ${(pageRate / rawRate).toFixed(2)}`);
  console.log(
    `  main thread               ${(mainSeconds * 1000).toFixed(0)} ms of CPU, ${((100 * mainSeconds) / (page.ms / 1000)).toFixed(0)} % of the time`,
  );
  console.log(
    `  longest gap between the page's frames ${page.longestGap.toFixed(0)} ms`,
  );
} finally {
  await session?.close();
  await driver?.stop();
  await x.stop();
  home.remove();
}
