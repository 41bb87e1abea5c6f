// The Tasks page of the real window with many tasks synced from another device:
// the time from the window's start to the first rows of the list, and from a
// filter choice to the filtered rows, each against `tasks_list` of the same
// tasks through the page bridge (what the page must wait for in any case),
// measured in the same run. Goals: the first rows within 3 times the list call
// that brings them, a filter within 1 time.
// Also the time from the program's process start to the first rows painted, from the
// first screen the last run kept or from the list (goal: 2 s, whatever the collection's
// size: run it with --tasks 100000 beside the default), and to the list's own rows.
// The tasks are this device's, synced: its store and the server hold the same ones
// (seeded by the fixture); with --other-device another device wrote them to the server
// and the first list brings them.
//   node bench/window/tasks_page.bench.mjs <zintra> <zintra-bench-tasks> [--short] [--tasks N] [--other-device]
// Needs ZINTRA_FAKE_BACKEND_SERVER (scripts/bench.sh sets it).
import { readFileSync } from "node:fs";

const [executable, fixture, ...flags] = process.argv.slice(2);
if (!executable || !fixture) {
  console.error("usage: tasks_page.bench.mjs <zintra> <zintra-bench-tasks> [--short] [--tasks N] [--other-device]");
  process.exit(2);
}
const otherDevice = flags.includes("--other-device");
const short = flags.includes("--short");
const countFlag = flags.indexOf("--tasks");
const taskCount = countFlag >= 0 ? Number(flags[countFlag + 1]) : short ? 1000 : 10000;
const runs = short ? 3 : 7;

if (!process.env.ZINTRA_FAKE_BACKEND_SERVER) {
  console.log("the Tasks page benchmark needs the fake backend server (ZINTRA_FAKE_BACKEND_SERVER): skipped");
  process.exit(0);
}
process.env.ZINTRA_EXE = executable;
const { waitFor } = await import("../../tests/e2e/harness.mjs");
const { processOf } = await import("../../tests/e2e/processes.mjs");
const { waitForSessionState } = await import("../../tests/e2e/page.mjs");
const { PASSWORD, signInFromGate, startRig } = await import("../../tests/e2e/rig.mjs");
const { firstScreenKept, keepTasksTab, otherDeviceWrites, seedSyncedTasks, showSyncedTasks } = await import("./synced_tasks.mjs");

const ACCOUNT = { email: "bench@example.com", password: PASSWORD, displayName: "Bench" };
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The bridge call the page makes for the list, posted and parsed as the page does.
const TIME_LIST = `
  const [runs, done] = arguments;
  const handler = window.webkit.messageHandlers.zintra;
  const message = JSON.stringify({ kind: "invoke", cmd: "tasks_list", args: {} });
  (async () => {
    const times = [];
    let count = 0;
    for (let run = 0; run < runs; run += 1) {
      const start = performance.now();
      const answer = await handler.postMessage(message);
      count = JSON.parse(typeof answer === "number" ? window.__zintraBridge.take(answer) : answer).length;
      times.push(performance.now() - start);
    }
    return { times, count };
  })().then(done, (error) => done({ error: String(error) }));
`;

// From the document's start to the first task rows on screen (after the frame that paints
// them), whether drawn from the first screen the last run kept or from the list, and to the
// rows of the list itself (the page loaded). The script comes to the page once the front end
// has mounted, after the kept rows may have been painted: the page marks when they were.
const TIME_FIRST_ROWS = `
  const done = arguments[0];
  const ROWS = '[data-testid="task-row"], [data-testid="list-row"]';
  const painted = () => ({ ms: performance.now(), at: performance.timeOrigin + performance.now() });
  const check = () => {
    const page = document.querySelector('[data-testid="page-tasks"]');
    const row = document.querySelector(ROWS);
    if (page && page.dataset.loaded === "true" && row && !row.closest('[data-testid="tasks-ahead"]')) {
      requestAnimationFrame(() => {
        const whole = painted();
        const mark = performance.getEntriesByName("zintra:tasks-first-screen-painted")[0];
        const first = mark ? { ms: mark.startTime, at: performance.timeOrigin + mark.startTime, ahead: true } : whole;
        done({ first, whole, rows: document.querySelectorAll(ROWS).length });
      });
    } else {
      requestAnimationFrame(check);
    }
  };
  check();
`;

// A choice in the filter popover, to the frame that paints the filtered rows.
const TIME_FILTER = `
  const [label, done] = arguments;
  const option = [...document.querySelectorAll('[data-testid="tasks-filters-popover"] [role="radio"]')].find((e) => e.textContent === label);
  if (!option) return done({ error: "no filter option " + label });
  const start = performance.now();
  option.click();
  requestAnimationFrame(() => requestAnimationFrame(() => done({ ms: performance.now() - start })));
`;

// When the process started, in milliseconds since the epoch, from its start in
// clock ticks after boot.
function processStartedAt(pid) {
  // The boot time in /proc/stat is in whole seconds (off by up to one); the uptime is
  // read to the hundredth, the clock's ticks are hundredths too.
  const uptimeMs = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]) * 1000;
  const now = Date.now();
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  const ticks = Number(text.slice(text.lastIndexOf(")") + 2).split(" ")[19]);
  return now - uptimeMs + (ticks * 1000) / 100;
}

const rig = await startRig([ACCOUNT]);
try {
  let session = await rig.start();
  await session.post("/timeouts", { script: 600000 });
  // The other device writes first: without a notice from the server, a window whose first
  // list came before the writes would show the Tasks page without them.
  if (otherDevice) await otherDeviceWrites(rig.backendUrl, ACCOUNT, taskCount);
  await signInFromGate(session, ACCOUNT);
  await waitForSessionState(session, "signed-in");
  if (!otherDevice) {
    await keepTasksTab(session, rig.home.home, waitFor);
    await rig.session.close();
    seedSyncedTasks(fixture, rig.home.env, taskCount);
    session = await rig.start();
    await session.post("/timeouts", { script: 600000 });
  }
  await showSyncedTasks(session, taskCount, waitFor);
  // Each start below shows the Tasks page again, and finds the first screen it kept.
  await keepTasksTab(session, rig.home.home, waitFor);
  await firstScreenKept(session, waitFor);

  const list = await session.post("/execute/async", { script: TIME_LIST, args: [runs] });
  if (list.error) throw new Error(list.error);
  if (list.count !== taskCount) throw new Error(`the page listed ${list.count} tasks, not ${taskCount}`);

  const firstRows = [];
  const fromProcessStart = [];
  const wholeFromProcessStart = [];
  let ahead = 0;
  for (let run = 0; run < runs; run += 1) {
    session = await rig.restart();
    await session.post("/timeouts", { script: 600000 });
    const shown = await session.post("/execute/async", { script: TIME_FIRST_ROWS, args: [] });
    const startedAt = processStartedAt(processOf("zintra", rig.home.home));
    firstRows.push(shown.whole.ms);
    fromProcessStart.push(shown.first.at - startedAt);
    wholeFromProcessStart.push(shown.whole.at - startedAt);
    if (shown.first.ahead) ahead += 1;
  }

  await session.execute(`document.querySelector('[data-testid="tasks-filters"]').click();`);
  await waitFor("the filters", () => session.execute(`return !!document.querySelector('[data-testid="tasks-filters-popover"]');`));
  const filters = [];
  for (let run = 0; run < runs; run += 1) {
    for (const label of ["Open", "All"]) {
      const filtered = await session.post("/execute/async", { script: TIME_FILTER, args: [label] });
      if (filtered.error) throw new Error(filtered.error);
      filters.push(filtered.ms);
    }
  }

  const listMs = median(list.times);
  const firstMs = median(firstRows);
  const filterMs = median(filters);
  console.log(`the Tasks page with ${taskCount} tasks, median of ${runs}:`);
  console.log(`  tasks_list through the bridge   ${listMs.toFixed(1)} ms`);
  console.log(`  window start to the list's rows  ${firstMs.toFixed(1)} ms`);
  console.log(`  filter choice to filtered rows  ${filterMs.toFixed(1)} ms`);
  const startMs = median(fromProcessStart);
  const range = (values) => `${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)}`;
  console.log(
    `  process start to first rows     ${startMs.toFixed(1)} ms, ${range(fromProcessStart)} (goal: at most 2000)${startMs <= 2000 ? "" : "  ABOVE GOAL"}`,
  );
  console.log(`    of them drawn ahead of the list, from the kept first screen: ${ahead} of ${runs}`);
  console.log(`  process start to the list's rows ${median(wholeFromProcessStart).toFixed(1)} ms, ${range(wholeFromProcessStart)}`);
  console.log(`  first rows / list               ${(firstMs / listMs).toFixed(2)} (goal: at most 3)`);
  console.log(`  filter / list                   ${(filterMs / listMs).toFixed(2)} (goal: at most 1)`);
} finally {
  // A window that does not close in time must not hide the figures or the error above.
  await rig.stop().catch((error) => console.error(`the rig did not stop cleanly: ${error.message}`));
}
