// `tasks_list` through the real window's bridge, as the page sees it (the message
// posted, the answer back, its JSON parsed), against the command's own time, measured
// on the same store in the same run by the native fixture. Goal: the page's time
// within 1.5 times the command's. Three ways: the records alone, as a caller without
// a kept answer reads them; as the page's bridge lists, keeping its last answer, with
// nothing changed between the lists; and the same with a task saved before each.
// Then the same list with one title beyond ASCII, against the list without it, and with
// one task the store reads out of the list's order; then the three ways again signed
// in, with the tasks synced (with the fake backend server).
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
// the page's bridge beside it, or its records sent ahead in pieces the bridge parsed
// as they came and joins now), parse it. With "kept", as the page's bridge lists
// tasks (bridge/keptLists.ts): each list offers the version of the answer kept from
// the one before; the records are kept parsed, each caller gets a copy of them for
// an "unchanged" answer and for one of what changed, read against them; with
// "changed", a task is saved (untimed) before each list, so every answer is new.
const TIME_IN_PAGE = `
  const [runs, form, done] = arguments;
  const handler = window.webkit.messageHandlers.zintra;
  const bridge = window.__zintraBridge;
  const textOf = (answer) => (typeof answer === "number" ? bridge.take(answer) : answer);
  // As bridge/transport.ts reads an answer: [stream, answer, joined] when pieces went ahead.
  const valueOf = (answer) => {
    if (!Array.isArray(answer)) return JSON.parse(textOf(answer));
    const [stream, rest, joined] = answer;
    if (joined === 0) {
      bridge.dropPieces(stream);
      return JSON.parse(textOf(rest));
    }
    const records = bridge.joined(stream, joined);
    if (!records) throw new Error("a piece was lost");
    const frame = JSON.parse(textOf(rest));
    return frame === null ? records : { ...frame, records };
  };
  let ahead = 0;
  const ask = async (args) => {
    const answer = await handler.postMessage(JSON.stringify({ kind: "invoke", cmd: "tasks_list", args, pieces: true }));
    if (Array.isArray(answer) && answer[2] > 0) ahead += 1;
    return answer;
  };
  // An edit of the newest task, which keeps the list as long and in the same order.
  const save = (task, run) =>
    handler
      .postMessage(JSON.stringify({ kind: "invoke", cmd: "task_save", args: { task: { ...task, title: "Edited " + run } } }))
      .catch(() => {});
  const copied = (value) => {
    if (typeof value !== "object" || value === null) return value;
    if (Array.isArray(value)) return value.map(copied);
    const copy = { ...value };
    for (const field in copy) {
      const inner = copy[field];
      if (typeof inner === "object" && inner !== null) copy[field] = copied(inner);
    }
    return copy;
  };
  const placed = (changes, base) =>
    changes.map((each) => {
      if (typeof each !== "number") return each;
      if (!Number.isInteger(each) || each < 0 || each >= base.length) throw new Error("a place the kept list lacks");
      return base[each];
    });
  (async () => {
    const total = [];
    const parse = [];
    let count = 0;
    let unchanged = 0;
    let changes = 0;
    let kept = { version: "", records: [] };
    // Reads an answer as the page's bridge does; one with no version (the records alone) is kept by nobody.
    const read = (answer) => {
      if (Array.isArray(answer)) {
        kept = { version: "", records: [] };
        return answer;
      }
      if (answer.unchanged === true) {
        if (answer.version !== kept.version) throw new Error("unchanged since a list not kept");
        unchanged += 1;
        return copied(kept.records);
      }
      if (answer.since !== undefined) {
        if (answer.since !== kept.version) throw new Error("changes since a list not kept");
        changes += 1;
        kept = { version: answer.version, records: placed(answer.records, kept.records) };
        return copied(kept.records);
      }
      kept = typeof answer.version === "string" ? { version: answer.version, records: copied(answer.records) } : { version: "", records: [] };
      return answer.records;
    };
    const firstAsked = performance.now();
    const warmUp = await ask(form === "plain" ? {} : { unchangedSince: "" });
    const firstAnswered = performance.now();
    const first = form === "plain" ? valueOf(warmUp) : read(valueOf(warmUp));
    const firstRead = performance.now() - firstAnswered;
    const newest = form === "changed" ? first[0] : null;
    for (let run = 0; run < runs; run += 1) {
      if (form === "changed") await save(newest, run);
      const start = performance.now();
      const answer = await ask(form === "plain" ? {} : { unchangedSince: kept.version });
      const answered = performance.now();
      const records = form === "plain" ? valueOf(answer) : read(valueOf(answer));
      count = records.length;
      const end = performance.now();
      total.push(end - start);
      parse.push(end - answered);
    }
    return { total, parse, count, unchanged, changes, ahead, firstRead, firstTotal: firstAnswered - firstAsked + firstRead };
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
  const timeInPage = async (form, expected) => {
    const page = await session.post("/execute/async", { script: TIME_IN_PAGE, args: [runs, form] });
    if (page.error) throw new Error(page.error);
    if (page.count !== expected) throw new Error(`the page listed ${page.count} tasks, not ${expected}`);
    return page;
  };
  const plain = await timeInPage("plain", taskCount);
  const kept = await timeInPage("kept", taskCount);
  const changed = await timeInPage("changed", taskCount);
  const after = commandTimes(home.env, 0);
  const command = (before.commandMs + after.commandMs) / 2;
  const onMain = (before.mainThreadMs + after.mainThreadMs) / 2;
  console.log(`tasks_list of ${taskCount} tasks, median of ${runs}:`);
  console.log(
    `  the command alone        ${command.toFixed(1)} ms on a worker thread (${before.commandMs.toFixed(1)} before the page's runs, ${after.commandMs.toFixed(1)} after); ${onMain.toFixed(1)} ms on the main thread`,
  );
  const show = (label, page) => {
    const total = median(page.total);
    const beforeParse = median(page.total.map((time, run) => time - page.parse[run]));
    console.log(
      `  ${label.padEnd(24)} ${total.toFixed(1)} ms, of which the parse ${median(page.parse).toFixed(1)} ms; until the answer is in the page ${beforeParse.toFixed(1)} ms (${page.unchanged} of ${page.total.length} unchanged, ${page.changes} as what changed, ${page.ahead} of ${page.total.length + 1} in pieces ahead)`,
    );
    console.log(`  ${"".padEnd(24)} page / command ${(total / command).toFixed(2)} (goal: at most 1.5)`);
    return total;
  };
  const total = show("records alone, as before", plain);
  show("kept, nothing changed", kept);
  show("kept, a task saved each", changed);
  console.log(
    `  the first kept list       ${kept.firstTotal.toFixed(1)} ms, of which the parse and the copy kept ${kept.firstRead.toFixed(1)} ms (the records alone: ${median(plain.parse).toFixed(1)} ms parsed)`,
  );

  // The same list with one title beyond ASCII, as most people's lists have, saved now
  // as the page saves a task.
  const now = Date.now();
  await session.invoke("task_save", { task: { id: "accented", title: "Café ☕", createdAt: now, updatedAt: now } });
  const accented = await timeInPage("plain", taskCount + 1);
  console.log(
    `  with one title "Café ☕"  ${median(accented.total).toFixed(1)} ms as the page sees it, of which JSON.parse ${median(accented.parse).toFixed(1)} ms, ${accented.ahead} of ${accented.total.length + 1} in pieces ahead (${(median(accented.total) / total).toFixed(2)} times the list without it)`,
  );
  // A task whose own stamp is older than its row's (written now with the stamps it
  // had, as an import writes): the store reads it first, out of the list's order,
  // and the pieces still go ahead in it.
  await session.invoke("task_save", { task: { id: "restamped", title: "Old stamps", createdAt: 1, updatedAt: 2 } });
  const whole = await timeInPage("plain", taskCount + 2);
  console.log(
    `  one task out of order    ${median(whole.total).toFixed(1)} ms as the page sees it, of which JSON.parse ${median(whole.parse).toFixed(1)} ms, ${whole.ahead} of ${whole.total.length + 1} in pieces ahead; page / command ${(median(whole.total) / command).toFixed(2)}`,
  );
} finally {
  await session?.close();
  await driver?.stop();
  await x.stop();
  home.remove();
}

// Signed in (legacy mode, the default): the tasks synced, store and server holding the
// same ones, so each list fetches the server's list and merges it; the command's own
// time is measured the same way, by the fixture in the program's home. An exchange that
// outlasts the page's deadline (as with a test server built with sanitizers) leaves the
// page served the local state, which has no version to keep.
if (!process.env.ZINTRA_FAKE_BACKEND_SERVER) {
  console.log("signed in: needs the fake backend server (ZINTRA_FAKE_BACKEND_SERVER): skipped");
} else {
  const { waitForSessionState } = await import("../../tests/e2e/page.mjs");
  const { PASSWORD, signInFromGate, startRig } = await import("../../tests/e2e/rig.mjs");
  const { seedSyncedTasks } = await import("./synced_tasks.mjs");
  const account = { email: "bench@example.com", password: PASSWORD, displayName: "Bench" };
  const rig = await startRig([account]);
  try {
    let signedIn = await rig.start();
    await signInFromGate(signedIn, account);
    await waitForSessionState(signedIn, "signed-in");
    await rig.session.close();
    seedSyncedTasks(fixture, rig.home.env, taskCount);
    signedIn = await rig.start();
    await signedIn.post("/timeouts", { script: 600000 });
    await waitFor("the synced tasks", async () => (await signedIn.invoke("tasks_list")).value.length === taskCount, 300000, 500);
    const timeSignedIn = async (form, expected) => {
      const page = await signedIn.post("/execute/async", { script: TIME_IN_PAGE, args: [runs, form] });
      if (page.error) throw new Error(page.error);
      if (page.count !== expected) throw new Error(`the page listed ${page.count} tasks, not ${expected}`);
      return page;
    };
    const before = commandTimes(rig.home.env, 0);
    const plain = await timeSignedIn("plain", taskCount);
    const kept = await timeSignedIn("kept", taskCount);
    const changed = await timeSignedIn("changed", taskCount);
    const after = commandTimes(rig.home.env, 0);
    const command = (before.commandMs + after.commandMs) / 2;
    console.log(`signed in, tasks_list of ${taskCount} synced tasks, median of ${runs}:`);
    console.log(
      `  the command alone        ${command.toFixed(1)} ms on a worker thread (${before.commandMs.toFixed(1)} before the page's runs, ${after.commandMs.toFixed(1)} after)`,
    );
    for (const [label, page] of [
      ["records alone, as before", plain],
      ["kept, nothing changed", kept],
      ["kept, a task saved each", changed],
    ]) {
      const total = median(page.total);
      console.log(
        `  ${label.padEnd(24)} ${total.toFixed(1)} ms, of which the parse ${median(page.parse).toFixed(1)} ms (${page.unchanged} of ${page.total.length} unchanged, ${page.changes} as what changed)`,
      );
      console.log(`  ${"".padEnd(24)} page / command ${(total / command).toFixed(2)} (goal: at most 1.5)`);
    }
  } finally {
    await rig.stop().catch((error) => console.error(`the rig did not stop cleanly: ${error.message}`));
  }
}
