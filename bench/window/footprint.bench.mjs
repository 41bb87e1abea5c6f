// The program's memory and idle CPU against a bare GTK + WebKitGTK window showing a
// trivial page, made with the program's own web view settings. Each runs alone in the
// X server, the bare window first, so that neither shares pages with the other and
// the bare figure is the true cost of a web view; memory is PSS (the goal's measure),
// USS (private pages only) and the pages written (private dirty), which alone stays put
// while other programs on the machine map the same libraries: PSS and USS of both
// windows move by tens of MiB with them, and their difference with it. Each figure is
// also given by process (the UI process, the web process, the network process), so
// that a difference shows where it lies, and the pages written are read again once the
// idle CPU has been measured, when the allocators have handed back what they kept free.
//   node bench/window/footprint.bench.mjs <zintra> <zintra-bare-window> <zintra-bench-tasks> [--short] [--tasks N]
// Signed out: the program started as a user starts it, its store holding the sample
// tasks. Signed in (when ZINTRA_FAKE_BACKEND_SERVER names the fake backend server):
// the program under WebDriver, signed in through its sign-in screen, with the same
// number of tasks synced from another device and shown on the Tasks page, then with
// its quick and notification windows shown once; then the same program started again,
// as its user opens it on any later day: signed in, the tasks in its store, the Tasks
// page shown, then its quick and notification windows shown once, and once more (full
// runs only) after three minutes in which nobody acted, when the script engine has
// dropped its compiled code. The first sign-in's readings hold what that one pull left behind, and
// the lists the benchmark itself asked for through the page, every 500 ms, while it
// waited for the pull; the readings after the start again hold neither. Goals: under 30 MiB of PSS over the bare window,
// and under 1 % of one core while nothing happens.
import { spawn, spawnSync } from "node:child_process";
import { readdirSync } from "node:fs";
import { dirname, join } from "node:path";

const [executable, bareWindow, fixture, ...flags] = process.argv.slice(2);
if (!executable || !bareWindow || !fixture) {
  console.error("usage: footprint.bench.mjs <zintra> <zintra-bare-window> <zintra-bench-tasks> [--short] [--tasks N]");
  process.exit(2);
}
const short = flags.includes("--short");
const countFlag = flags.indexOf("--tasks");
const taskCount = countFlag >= 0 ? Number(flags[countFlag + 1]) : short ? 200 : 10000;
const idleSeconds = short ? 2 : 10;
// The web process's pages drop their compiled code three minutes after the user last acted.
const LONG_IDLE_MS = 185_000;

process.env.ZINTRA_EXE = executable;
const harness = await import("../../tests/e2e/harness.mjs");
const { frontEndMounted, keptTail, openSession, runCommand, startDriver, startXServer, temporaryEnvironment, waitFor } = harness;
const { processMemories, processOf, settle, treeCpu } = await import("../../tests/e2e/processes.mjs");
const { startFakeBackend, fakeBackendServer } = await import("../../tests/e2e/backend.mjs");
const { PASSWORD, signInFromGate } = await import("../../tests/e2e/rig.mjs");
const { waitForSessionState } = await import("../../tests/e2e/page.mjs");
const { keepTasksTab, otherDeviceWrites, showSyncedTasks, tasksPageShown } = await import("./synced_tasks.mjs");

function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", resolve);
    child.kill("SIGTERM");
  });
}

async function visible(env, title) {
  const found = await runCommand("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`], env);
  return found.stdout.trim() !== "";
}

/**
 * Starts a window's program and waits until its window titled `title` shows. A program
 * that ends first fails at once with what it printed; a loaded machine gets a minute.
 */
async function startShowing(command, env, title, what) {
  const child = spawn(command, [], { env, stdio: ["ignore", "ignore", "pipe"] });
  const printed = keptTail(child.stderr);
  children.push(child);
  const ended = () => child.exitCode !== null || child.signalCode !== null;
  const shown = await waitFor(what, async () => (ended() ? "ended" : visible(env, title)), 60000);
  if (shown === "ended") throw new Error(`${what}: it ended (${child.exitCode ?? child.signalCode}) first, printing: ${printed()}`);
  return child;
}

/** WebKit's helper processes by their command names (cut to 15 characters by the kernel). */
const ROLES = [
  ["web process", (name) => name.startsWith("WebKitWebProc")],
  ["network process", (name) => name.startsWith("WebKitNetwork")],
];
const roleOf = (memory, root) => (memory.pid === root ? "UI process" : (ROLES.find(([, matches]) => matches(memory.name))?.[0] ?? "other"));
const KEYS = ["pss", "uss", "dirty", "later"];
const none = () => ({ pss: 0, uss: 0, dirty: 0, later: 0, count: 0 });

/** The memory of each process of the tree, summed by role; `later` is left for the second reading. */
function memoryByRole(pid) {
  const byRole = new Map();
  for (const memory of processMemories(pid)) {
    const role = roleOf(memory, pid);
    const sum = byRole.get(role) ?? none();
    for (const key of ["pss", "uss", "dirty"]) sum[key] += memory[key];
    sum.count += 1;
    byRole.set(role, sum);
  }
  return byRole;
}

/**
 * Memory of one process tree once it has settled, in total and by role, its CPU over the
 * idle time, and the pages written again at the end of that time: the allocators hand
 * back what they keep free only after some seconds of idleness, so the first reading
 * holds what the last work left over and the second what the tree keeps while idle.
 */
async function measure(pid) {
  await settle(pid);
  const byRole = memoryByRole(pid);
  const cpu = await treeCpu(pid, idleSeconds);
  for (const [role, later] of memoryByRole(pid)) if (byRole.has(role)) byRole.get(role).later = later.dirty;
  const total = none();
  for (const sum of byRole.values()) for (const key of KEYS) total[key] += sum[key];
  return { memory: total, byRole, cpu };
}

const mib = (value) => `${value.toFixed(1)} MiB`.padStart(10);
function report(title, bare, program) {
  console.log(title);
  console.log(`                          PSS        USS    written  ${idleSeconds} s later    idle CPU over those ${idleSeconds} s`);
  const row = (name, memory, tail = "") =>
    console.log(`  ${name.padEnd(20)}${mib(memory.pss)} ${mib(memory.uss)} ${mib(memory.dirty)} ${mib(memory.later)}${tail}`);
  const cpu = ({ cpu }) => `    ${cpu.toFixed(2)} % of a core`;
  row("bare window", bare.memory, cpu(bare));
  row("program", program.memory, cpu(program));
  const over = (a, b) => Object.fromEntries(KEYS.map((key) => [key, a[key] - b[key]]));
  row(
    "program - bare",
    over(program.memory, bare.memory),
    `    (PSS ratio ${(program.memory.pss / bare.memory.pss).toFixed(2)}; goals: under 30 MiB, under 1 %)`,
  );
  const roles = ["UI process", ...ROLES.map(([role]) => role), "other"];
  for (const role of roles) {
    const ours = program.byRole.get(role) ?? none();
    const theirs = bare.byRole.get(role) ?? none();
    if (ours.count + theirs.count === 0) continue;
    const counts = ours.count === theirs.count ? "" : `    (${theirs.count} in the bare window, ${ours.count} in the program)`;
    console.log(`  ${role}:`);
    row("  bare window", theirs);
    row("  program", ours);
    row("  program - bare", over(ours, theirs), counts);
  }
}

async function showSmallWindows() {
  for (const command of ["quick_show", "notification_show"]) await session.invoke(command);
  await waitFor(
    "the small windows to show",
    async () => (await visible(signedInHome.env, "Zintra - Quick")) && visible(signedInHome.env, "Zintra - Notification"),
  );
}

/**
 * The kernel counts a file's pages as written by every process that maps them until it
 * has written them to disk, which it may put off for minutes: run just after a build, the
 * program's freshly linked executable alone added about 10 MiB to the UI process's pages
 * written, in some runs and not in others. The measured programs' files go to disk first.
 */
function writeProgramsToDisk() {
  const extensions = join(dirname(executable), "web-extensions");
  let extensionFiles = [];
  try {
    extensionFiles = readdirSync(extensions).map((name) => join(extensions, name));
  } catch {
    // no page extension beside this executable
  }
  const synced = spawnSync("sync", [executable, bareWindow, ...extensionFiles], { encoding: "utf8" });
  if (synced.status !== 0) throw new Error(`writing the programs to disk failed: ${synced.stderr}`);
}

writeProgramsToDisk();
const x = await startXServer();
const bareHome = temporaryEnvironment(x.display);
const programHome = temporaryEnvironment(x.display);
const children = [];
let driver;
let session;
let backend;
let signedInHome;
try {
  const filled = spawnSync(fixture, [String(taskCount), "1"], { env: programHome.env, encoding: "utf8" });
  if (filled.status !== 0) throw new Error(`filling the store failed: ${filled.stderr}`);

  const bare = await startShowing(bareWindow, bareHome.env, "Bare window", "the bare window to show");
  const bareAlone = await measure(bare.pid);
  await stop(bare);

  const program = await startShowing(executable, programHome.env, "Zintra", "the program's window to show");
  report(`Signed out, ${taskCount} tasks in the store:`, bareAlone, await measure(program.pid));
  await stop(program);

  if (!fakeBackendServer) {
    console.log("Signed in: skipped (ZINTRA_FAKE_BACKEND_SERVER names no fake backend server)");
  } else {
    const account = { email: "bench@example.com", password: PASSWORD, displayName: "Bench" };
    backend = await startFakeBackend([account]);
    signedInHome = temporaryEnvironment(x.display);
    signedInHome.env.ZINTRA_BACKEND_URL = backend.url;
    driver = await startDriver(signedInHome.env);
    session = await openSession(driver);
    await waitFor("the front end to mount", () => frontEndMounted(session));
    // The other device writes first: without a notice from the server, a window whose
    // first list came before the writes would show the Tasks page without them.
    await otherDeviceWrites(backend.url, account, taskCount);
    await signInFromGate(session, account);
    await waitForSessionState(session, "signed-in", 30000);
    await showSyncedTasks(session, taskCount, waitFor);
    const signedIn = await waitFor("the program's process", () => processOf("zintra", signedInHome.home));
    report(`Signed in (under WebDriver), ${taskCount} synced tasks shown:`, bareAlone, await measure(signedIn));
    await showSmallWindows();
    report("Signed in, the quick and notification windows shown once:", bareAlone, await measure(signedIn));

    await keepTasksTab(session, signedInHome.home, waitFor);
    await session.close();
    session = await openSession(driver);
    await waitFor("the Tasks page to show again", () => tasksPageShown(session), 120000);
    // One list, to be sure the store held every task; the idle time before the reading
    // collects what it left.
    const listed = (await session.invoke("tasks_list")).value.length;
    if (listed !== taskCount) throw new Error(`the program started again listed ${listed} tasks, not ${taskCount}`);
    const startedAgain = await waitFor("the program's process", () => processOf("zintra", signedInHome.home));
    // A program just started goes on with its start-up's exchanges in bursts after the
    // page has shown: the reading waits for a longer quiet time than one second.
    await settle(startedAgain, { seconds: 3, limit: 60 });
    report(`Signed in, started again (under WebDriver), ${taskCount} synced tasks shown:`, bareAlone, await measure(startedAgain));
    await showSmallWindows();
    report("Started again, the quick and notification windows shown once:", bareAlone, await measure(startedAgain));
    if (short) console.log("Started again, after three minutes without work: skipped in short runs");
    else {
      await new Promise((resolve) => setTimeout(resolve, LONG_IDLE_MS));
      report("Started again, after three minutes without work:", bareAlone, await measure(startedAgain));
    }
  }
} finally {
  await session?.close();
  await driver?.stop();
  await backend?.stop();
  await Promise.all(children.map(stop));
  await x.stop();
  bareHome.remove();
  programHome.remove();
  signedInHome?.remove();
}
