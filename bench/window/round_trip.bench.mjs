// `tasks_list` through the real window's bridge, as the page sees it (the message
// posted, the answer back, its JSON parsed), against the command's own time, measured
// on the same store in the same run by the native fixture. Goal: the page's time
// within 1.5 times the command's. Then the same list with one title beyond ASCII,
// against the list without it.
//   node bench/window/round_trip.bench.mjs <zintra> <zintra-bench-tasks> [--short]
import { spawnSync } from "node:child_process";

const [executable, fixture, ...flags] = process.argv.slice(2);
if (!executable || !fixture) {
  console.error("usage: round_trip.bench.mjs <zintra> <zintra-bench-tasks> [--short]");
  process.exit(2);
}
const short = flags.includes("--short");
const taskCount = short ? 500 : 10000;
const runs = short ? 3 : 15;

process.env.ZINTRA_EXE = executable;
const { frontEndMounted, openSession, startDriver, startXServer, temporaryEnvironment, waitFor } =
  await import("../../tests/e2e/harness.mjs");

// Times the page's own steps: post, await the answer (a large one's text is filed in
// the page's bridge beside it), parse it.
const TIME_IN_PAGE = `
  const [runs, done] = arguments;
  const handler = window.webkit.messageHandlers.zintra;
  const message = JSON.stringify({ kind: "invoke", cmd: "tasks_list", args: {} });
  (async () => {
    const total = [];
    const parse = [];
    let count = 0;
    const warmUp = await handler.postMessage(message);
    if (typeof warmUp === "number") window.__zintraBridge.take(warmUp);
    for (let run = 0; run < runs; run += 1) {
      const start = performance.now();
      const answer = await handler.postMessage(message);
      const text = typeof answer === "number" ? window.__zintraBridge.take(answer) : answer;
      const answered = performance.now();
      count = JSON.parse(text).length;
      const end = performance.now();
      total.push(end - start);
      parse.push(end - answered);
    }
    return { total, parse, count };
  })().then(done, (error) => done({ error: String(error) }));
`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function commandTimes(env, count) {
  const result = spawnSync(fixture, [String(count), String(runs)], { env, encoding: "utf8" });
  if (result.status !== 0) throw new Error(`the fixture failed: ${result.stderr}`);
  return JSON.parse(result.stdout);
}

const x = await startXServer();
const home = temporaryEnvironment(x.display);
let driver;
let session;
try {
  // Filled once; the second timing, after the page's, needs no filling.
  const before = commandTimes(home.env, taskCount);
  driver = await startDriver(home.env);
  session = await openSession(driver);
  await session.post("/timeouts", { script: 600000 });
  await waitFor("the front end to mount", () => frontEndMounted(session));
  const page = await session.post("/execute/async", { script: TIME_IN_PAGE, args: [runs] });
  if (page.error) throw new Error(page.error);
  if (page.count !== taskCount) throw new Error(`the page listed ${page.count} tasks, not ${taskCount}`);
  const after = commandTimes(home.env, 0);
  const command = (before.commandMs + after.commandMs) / 2;
  const onMain = (before.mainThreadMs + after.mainThreadMs) / 2;
  const total = median(page.total);
  console.log(`tasks_list of ${taskCount} tasks, median of ${runs}:`);
  console.log(
    `  the command alone        ${command.toFixed(1)} ms on a worker thread (${before.commandMs.toFixed(1)} before the page's runs, ${after.commandMs.toFixed(1)} after); ${onMain.toFixed(1)} ms on the main thread`,
  );
  console.log(`  as the page sees it      ${total.toFixed(1)} ms, of which JSON.parse ${median(page.parse).toFixed(1)} ms`);
  const beforeParse = median(page.total.map((time, run) => time - page.parse[run]));
  console.log(
    `  until the page holds it  ${beforeParse.toFixed(1)} ms: the way there and back adds ${(beforeParse - command).toFixed(1)} ms to the command (${(beforeParse / command).toFixed(2)} times it)`,
  );
  console.log(`  page / command           ${(total / command).toFixed(2)} (goal: at most 1.5)`);

  // The same list with one title beyond ASCII, as most people's lists have.
  await session.invoke("task_save", { task: { id: "accented", title: "Café ☕", createdAt: 1, updatedAt: 2 } });
  const accented = await session.post("/execute/async", { script: TIME_IN_PAGE, args: [runs] });
  if (accented.error) throw new Error(accented.error);
  if (accented.count !== taskCount + 1) throw new Error(`the page listed ${accented.count} tasks, not ${taskCount + 1}`);
  console.log(
    `  with one title "Café ☕"  ${median(accented.total).toFixed(1)} ms as the page sees it, of which JSON.parse ${median(accented.parse).toFixed(1)} ms (${(median(accented.total) / total).toFixed(2)} times the list without it)`,
  );
} finally {
  await session?.close();
  await driver?.stop();
  await x.stop();
  home.remove();
}
