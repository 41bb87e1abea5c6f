// The Tasks page of the real window with many tasks synced from another device:
// the time from the window's start to the first rows of the list, and from a
// filter choice to the filtered rows, each against `tasks_list` of the same
// tasks through the page bridge (what the page must wait for in any case),
// measured in the same run. Goals: the first rows within 3 times the list call
// that brings them, a filter within 1 time.
//   node bench/window/tasks_page.bench.mjs <zintra> [--short]
// Needs ZINTRA_FAKE_BACKEND_SERVER (scripts/bench.sh sets it).
const [executable, ...flags] = process.argv.slice(2);
if (!executable) {
  console.error("usage: tasks_page.bench.mjs <zintra> [--short]");
  process.exit(2);
}
const short = flags.includes("--short");
const taskCount = short ? 1000 : 10000;
const runs = short ? 3 : 7;

if (!process.env.ZINTRA_FAKE_BACKEND_SERVER) {
  console.log("the Tasks page benchmark needs the fake backend server (ZINTRA_FAKE_BACKEND_SERVER): skipped");
  process.exit(0);
}
process.env.ZINTRA_EXE = executable;
const { waitFor } = await import("../../tests/e2e/harness.mjs");
const { waitForSessionState } = await import("../../tests/e2e/page.mjs");
const { PASSWORD, signInFromGate, startRig } = await import("../../tests/e2e/rig.mjs");

const ACCOUNT = { email: "bench@example.com", password: PASSWORD, displayName: "Bench" };
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function sampleTask(index, now) {
  const day = new Date(now + ((index % 21) - 7) * 86_400_000);
  const date = `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, "0")}-${String(day.getDate()).padStart(2, "0")}`;
  const task = {
    id: `bench-${index}`,
    title: `Sample task ${index}`,
    description: index % 5 === 0 ? "A few words of context for this one." : "",
    status: index % 4 === 0 ? "done" : "todo",
    energyLevel: ["high", "medium", "low"][index % 3],
    tags: index % 7 === 0 ? ["errand"] : [],
    createdAt: now - index * 1000,
    updatedAt: now - index * 1000,
  };
  // Most tasks are in the inbox; every third has a date, every ninth a time.
  if (index % 3 === 0) task.scheduledStart = index % 9 === 0 ? `${date}T${String(8 + (index % 10)).padStart(2, "0")}:30` : date;
  return task;
}

/** Another device of the same user writes the tasks straight to the backend. */
async function otherDeviceWrites(backendUrl, tasks) {
  const login = await fetch(`${backendUrl}/v1/auth/login`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ email: ACCOUNT.email, password: ACCOUNT.password, deviceName: "bench device" }),
  });
  const { accessToken } = await login.json();
  for (let start = 0; start < tasks.length; start += 64) {
    await Promise.all(
      tasks.slice(start, start + 64).map(async (task) => {
        const put = await fetch(`${backendUrl}/v1/workspace/tasks/${task.id}`, {
          method: "PUT",
          headers: { "content-type": "application/json", authorization: `Bearer ${accessToken}` },
          body: JSON.stringify(task),
        });
        if (!put.ok) throw new Error(`PUT ${task.id}: ${put.status}`);
      }),
    );
  }
}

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

// From the document's start to the first task rows on screen (after the frame that paints them).
const TIME_FIRST_ROWS = `
  const done = arguments[0];
  const check = () => {
    const page = document.querySelector('[data-testid="page-tasks"]');
    if (page && page.dataset.loaded === "true" && document.querySelector('[data-testid="task-row"], [data-testid="list-row"]')) {
      requestAnimationFrame(() => done({ ms: performance.now(), rows: document.querySelectorAll('[data-testid="task-row"], [data-testid="list-row"]').length }));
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

const rig = await startRig([ACCOUNT]);
try {
  let session = await rig.start();
  await session.post("/timeouts", { script: 600000 });
  await signInFromGate(session, ACCOUNT);
  await waitForSessionState(session, "signed-in");
  const now = Date.now();
  await otherDeviceWrites(rig.backendUrl, Array.from({ length: taskCount }, (_, index) => sampleTask(index, now)));
  await waitFor("the tasks to be pulled", async () => (await session.invoke("tasks_list")).value.length === taskCount, 300000, 500);
  await session.execute(`document.querySelector('[data-testid="nav-tasks"]').click();`);
  await waitFor("the tasks page", () => session.execute(`return document.querySelector('[data-testid="page-tasks"]')?.dataset.loaded === "true";`), 120000);

  const list = await session.post("/execute/async", { script: TIME_LIST, args: [runs] });
  if (list.error) throw new Error(list.error);
  if (list.count !== taskCount) throw new Error(`the page listed ${list.count} tasks, not ${taskCount}`);

  const firstRows = [];
  for (let run = 0; run < runs; run += 1) {
    // The tasks tab comes back with the window: each start shows the page again.
    session = await rig.restart();
    await session.post("/timeouts", { script: 600000 });
    const shown = await session.post("/execute/async", { script: TIME_FIRST_ROWS, args: [] });
    firstRows.push(shown.ms);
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
  console.log(`  window start to first rows      ${firstMs.toFixed(1)} ms`);
  console.log(`  filter choice to filtered rows  ${filterMs.toFixed(1)} ms`);
  console.log(`  first rows / list               ${(firstMs / listMs).toFixed(2)} (goal: at most 3)`);
  console.log(`  filter / list                   ${(filterMs / listMs).toFixed(2)} (goal: at most 1)`);
} finally {
  await rig.stop();
}
