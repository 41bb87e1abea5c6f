// `cat` of a large file through the real program's terminals, against the same file
// read raw from a pty by the native baseline in the same run: first to the page (the
// output events received and decoded there), then through a pane of the terminals page
// to its screen (drawn by the emulator, to the frame that shows the last line); with the
// program's main-thread share of the time, the longest gap between the page's frames
// while it ran (and how much of it the drawing of the frame it began with took), and
// how long a menu opened in the middle of the flood took to appear;
// and the page's frames while xterm.js alone only redraws a screenful at each frame.
// The pane needs a signed-in window and so the fake backend server
// (ZINTRA_FAKE_BACKEND_SERVER, which scripts/bench.sh sets); without it only the first
// figure is measured.
//   node bench/window/terminal.bench.mjs <zintra> <zintra-bench-pty> [--short]
import { spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [executable, baseline, ...flags] = process.argv.slice(2);
if (!executable || !baseline) {
  console.error("usage: terminal.bench.mjs <zintra> <zintra-bench-pty> [--short]");
  process.exit(2);
}
const short = flags.includes("--short");
const megabytes = short ? 5 : 50;

process.env.ZINTRA_EXE = executable;
const { frontEndMounted, openSession, startDriver, startXServer, temporaryEnvironment, waitFor } =
  await import("../../tests/e2e/harness.mjs");
const { processOf } = await import("../../tests/e2e/processes.mjs");
const { waitForSessionState, waitForVisiblePages } = await import("../../tests/e2e/page.mjs");
const { PASSWORD, signInFromGate, startRig } = await import("../../tests/e2e/rig.mjs");
const withPane = Boolean(process.env.ZINTRA_FAKE_BACKEND_SERVER);
const ACCOUNT = { email: "bench@example.com", password: PASSWORD, displayName: "Bench" };

const CLOCK_TICKS_PER_SECOND = 100;

const SAMPLE_LINE = "the quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ\n";

function writeSample(file) {
  const line = SAMPLE_LINE;
  const chunk = line.repeat(Math.ceil((1 << 20) / line.length)).slice(0, 1 << 20);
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
      // Bytes as they are where the app's web process extension handed them over.
      const data = payload.data;
      const text = typeof data === "string" ? atob(data) : String.fromCharCode(...data.subarray(-64));
      bytes += typeof data === "string" ? text.length : data.length;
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

// In the page: types the command into the first pane of the terminals page as the
// keyboard would, and waits for the end marker on its screen; meanwhile it opens the
// page's "Terminal layouts" menu a second in and times it to the frame that shows it.
// With `interruptAfter`, it presses Ctrl+C that long after the start and types a
// command that prints the marker, timing the interruption to the marker on screen.
const THROUGH_A_PANE = `
  const [command, marker, interruptAfter, done] = arguments;
  const handler = window.webkit.messageHandlers.zintra;
  const invoke = (cmd, args) => handler.postMessage(JSON.stringify({ kind: "invoke", cmd, args }));
  const pane = document.querySelector("[data-terminal-pane]");
  const rows = pane.querySelector(".xterm-rows");
  let lastFrame = 0, longestGap = 0, slowFrames = 0, finished = false, menuMs = null, interruptedAt = null;
  // Of the longest gap: which frame of the run it followed, and how much of it went to
  // drawing that frame, up to the task set at its start to run after its paint (tasks
  // set before it, such as the emulator's next turn of parsing, run first and count in).
  let frames = 0, drawnAt = 0, longestFrame = 0, longestDrawing = 0;
  const frame = (now) => {
    if (lastFrame) {
      if (now - lastFrame > longestGap) {
        longestGap = now - lastFrame;
        longestFrame = frames;
        longestDrawing = drawnAt > lastFrame ? drawnAt - lastFrame : null;
      }
      if (now - lastFrame > 100) slowFrames += 1;
    }
    lastFrame = now;
    frames += 1;
    setTimeout(() => (drawnAt = performance.now()), 0);
    if (!finished) requestAnimationFrame(frame);
  };
  const openMenu = () => {
    const asked = performance.now();
    document.querySelector('[aria-label="Terminal layouts"]').click();
    const shown = () =>
      document.querySelector('[role="menu"][aria-label="Terminal layouts"]')
        ? requestAnimationFrame(() => (menuMs = performance.now() - asked))
        : requestAnimationFrame(shown);
    shown();
  };
  (async () => {
    const start = performance.now();
    requestAnimationFrame(frame);
    await invoke("terminal_write", { paneId: pane.dataset.terminalPane, data: command + "\\r" });
    // The command after Ctrl+C is typed once the shell has shown the interruption:
    // typed in the same write, the terminal's flush on the signal may discard it.
    const typeAfterInterruption = () =>
      rows.textContent.includes("^C")
        ? invoke("terminal_write", { paneId: pane.dataset.terminalPane, data: "printf '[%s]' " + marker.slice(1, -1) + "\\r" })
        : requestAnimationFrame(typeAfterInterruption);
    const menuTimer = interruptAfter
      ? setTimeout(() => {
          interruptedAt = performance.now();
          invoke("terminal_write", { paneId: pane.dataset.terminalPane, data: "\\x03" });
          typeAfterInterruption();
        }, interruptAfter)
      : setTimeout(openMenu, 1000);
    // A marker that never shows is reported, not waited on for ever.
    const shown = await new Promise((resolve) => {
      const check = () =>
        rows.textContent.includes(marker)
          ? requestAnimationFrame(() => resolve(true))
          : performance.now() - start > 60000
            ? resolve(false)
            : requestAnimationFrame(check);
      check();
    });
    const ms = performance.now() - start;
    finished = true;
    clearTimeout(menuTimer);
    return {
      ms, shown, longestGap, slowFrames, longestFrame, longestDrawing, menuMs,
      stopMs: shown ? interruptedAt && performance.now() - interruptedAt : null,
    };
  })().then(done, (error) => done({ error: String(error) }));
`;

// In the page: a terminal of xterm.js alone (its own library, loaded into the page
// for this) laid over the pane with the pane's size and font, and the page's frames
// counted while it runs.
const OVERLAY_TERMINAL = `
  const pane = document.querySelector("[data-terminal-pane]");
  const look = getComputedStyle(pane.querySelector(".xterm-rows"));
  const box = pane.getBoundingClientRect();
  const host = document.createElement("div");
  host.style.cssText = "position:fixed;z-index:100000;background:#000;left:" + box.left + "px;top:" + box.top +
    "px;width:" + box.width + "px;height:" + box.height + "px";
  document.body.appendChild(host);
  const term = new globalThis.Terminal({ scrollback: 5000, fontFamily: look.fontFamily, fontSize: parseFloat(look.fontSize) });
  term.open(host);
  const cell = term._core._renderService.dimensions.css.cell;
  if (cell.width && cell.height) term.resize(Math.max(2, Math.floor(box.width / cell.width)), Math.max(1, Math.floor(box.height / cell.height)));
  const gaps = [];
  let lastFrame = 0, finished = false;
  const frame = (now) => {
    if (lastFrame) gaps.push(now - lastFrame);
    lastFrame = now;
    if (!finished) requestAnimationFrame(frame);
  };
  const frames = () => ({ longestGap: Math.max(0, ...gaps), slowFrames: gaps.filter((gap) => gap > 100).length,
    medianGap: [...gaps].sort((a, b) => a - b)[Math.floor(gaps.length / 2)] ?? 0 });
  const remove = () => {
    finished = true;
    term.dispose();
    host.remove();
  };
`;

// The baseline of the pane: the same text the cat prints (lines ending CR LF as the
// pty sends them) written to the overlay as fast as its write callbacks allow, up to
// the frame that shows the end marker.
const XTERM_ALONE = `
  const [megabytes, line, marker, done] = arguments;
  ${OVERLAY_TERMINAL}
  const mebibyte = line.repeat(Math.ceil((1 << 20) / line.length)).slice(0, 1 << 20).replaceAll("\\n", "\\r\\n");
  const piece = 1 << 16, high = 4 << 20;
  let pending = 0, drained = null;
  const write = async (text) => {
    pending += text.length;
    term.write(text, () => {
      pending -= text.length;
      if (drained && pending < high / 2) drained();
    });
    if (pending > high) await new Promise((resolve) => (drained = resolve)).then(() => (drained = null));
  };
  (async () => {
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const start = performance.now();
    requestAnimationFrame(frame);
    for (let mb = 0; mb < megabytes; mb += 1)
      for (let at = 0; at < mebibyte.length; at += piece) await write(mebibyte.slice(at, at + piece));
    await write(marker);
    const rows = host.querySelector(".xterm-rows");
    await new Promise((resolve) => {
      const check = () => (rows.textContent.includes(marker) ? requestAnimationFrame(resolve) : requestAnimationFrame(check));
      check();
    });
    const ms = performance.now() - start;
    remove();
    return { ms, ...frames() };
  })().then(done, (error) => done({ error: String(error) }));
`;

// The floor under every frame of a flood: the overlay given a new screenful of lines
// at each frame, almost nothing to parse, so that each frame is mostly the page
// painting the terminal's whole screen again.
const XTERM_REDRAW = `
  const [line, count, done] = arguments;
  ${OVERLAY_TERMINAL}
  const screenful = line.replaceAll("\\n", "\\r\\n").repeat(term.rows);
  let written = 0;
  const next = () => {
    if (written++ < count) {
      term.write(screenful);
      requestAnimationFrame(next);
      return;
    }
    remove();
    done(frames());
  };
  requestAnimationFrame(frame);
  requestAnimationFrame(next);
`;

/** The program signed in on the terminals page with one pane open, or a bare window without the fake backend. */
async function startProgram() {
  if (!withPane) {
    const x = await startXServer();
    const home = temporaryEnvironment(x.display);
    const driver = await startDriver(home.env);
    const session = await openSession(driver);
    await waitFor("the front end to mount", () => frontEndMounted(session));
    return {
      home: home.home,
      session,
      async stop() {
        await session.close();
        await driver.stop();
        await x.stop();
        home.remove();
      },
    };
  }
  const rig = await startRig([ACCOUNT]);
  const session = await rig.start();
  await signInFromGate(session, ACCOUNT);
  await waitForSessionState(session, "signed-in");
  await waitForVisiblePages(session, ["today"]);
  await session.execute(`window.dispatchEvent(new CustomEvent("zintra:navigate", { detail: { page: "terminals" } }));`);
  await waitForVisiblePages(session, ["terminals"]);
  await session.execute(
    `[...document.querySelectorAll('[data-testid="page-terminals"] button')].find((b) => b.textContent === "Open a terminal").click();`,
  );
  await waitFor("the pane's prompt", () =>
    session.execute(`return (document.querySelector("[data-terminal-pane] .xterm-rows")?.textContent ?? "").trim().length > 0;`),
  );
  return { home: rig.home.home, session, stop: () => rig.stop() };
}

/** Runs a script in the page with the main thread's CPU time it cost. */
async function measured(session, pid, script, args) {
  const ticksBefore = mainThreadTicks(pid);
  const result = await session.post("/execute/async", { script, args });
  if (result.error) throw new Error(result.error);
  return { ...result, mainSeconds: (mainThreadTicks(pid) - ticksBefore) / CLOCK_TICKS_PER_SECOND };
}

const program = await startProgram();
try {
  const { session } = program;
  const file = join(program.home, "sample.txt");
  const size = writeSample(file);
  const mb = size / (1 << 20);
  const rate = (seconds) => mb / seconds;

  const raw = spawnSync(baseline, [file], { encoding: "utf8" });
  if (raw.status !== 0) throw new Error(`the baseline failed: ${raw.stderr}`);
  const rawResult = JSON.parse(raw.stdout);
  if (rawResult.bytes < size) throw new Error(`the baseline read ${rawResult.bytes} of ${size} bytes`);

  await session.post("/timeouts", { script: 600000 });
  const pid = await waitFor("the program's process", () => processOf("zintra", program.home));
  const marker = "[bench-end]";
  const page = await measured(session, pid, THROUGH_THE_PAGE, [`stty raw -echo; cat '${file}'; printf '[%s]' bench-end`, marker]);
  if (page.bytes < size) throw new Error(`the page received ${page.bytes} of ${size} bytes`);

  const rawRate = rate(rawResult.seconds);
  const pageRate = page.bytes / (1 << 20) / (page.ms / 1000);
  const share = (run) =>
    `${(run.mainSeconds * 1000).toFixed(0)} ms of CPU, ${((100 * run.mainSeconds) / (run.ms / 1000)).toFixed(0)} % of the time`;
  console.log(`cat of ${mb} MiB through a terminal:`);
  console.log(`  raw pty read (baseline)   ${rawRate.toFixed(1)} MiB/s (${(rawResult.seconds * 1000).toFixed(0)} ms)`);
  console.log(
    `  to the page               ${pageRate.toFixed(1)} MiB/s (${page.ms.toFixed(0)} ms), ${(pageRate / rawRate).toFixed(2)} of raw`,
  );
  console.log(`    main thread             ${share(page)}`);
  console.log(`    longest frame gap       ${page.longestGap.toFixed(0)} ms`);

  if (!withPane) {
    console.log("  through a pane            skipped: it needs the fake backend server (ZINTRA_FAKE_BACKEND_SERVER)");
  } else {
    const pane = await measured(session, pid, THROUGH_A_PANE, [`cat '${file}'; printf '[%s]' bench-end`, marker, 0]);
    const paneRate = rate(pane.ms / 1000);
    console.log(
      `  drawn in a pane           ${paneRate.toFixed(1)} MiB/s (${pane.ms.toFixed(0)} ms), ${(paneRate / rawRate).toFixed(2)} of raw, ${(paneRate / pageRate).toFixed(2)} of the page's`,
    );
    console.log(`    main thread             ${share(pane)}`);
    console.log(`    longest frame gap       ${pane.longestGap.toFixed(0)} ms (${pane.slowFrames} gaps over 100 ms)`);
    console.log(
      `      where                 after frame ${pane.longestFrame} from the command` +
        (pane.longestDrawing === null
          ? ""
          : `: ${pane.longestDrawing.toFixed(0)} ms to its paint, ${(pane.longestGap - pane.longestDrawing).toFixed(0)} ms after (output taken in and parsed)`),
    );
    console.log(
      `    menu opened mid-flood   ${pane.menuMs === null ? "not shown before the end" : `shown after ${pane.menuMs.toFixed(0)} ms`}`,
    );
    const library = readFileSync(new URL("../../frontend/node_modules/@xterm/xterm/lib/xterm.js", import.meta.url), "utf8");
    const alone = await measured(session, pid, `${library}\n${XTERM_ALONE}`, [megabytes, SAMPLE_LINE, marker]);
    const aloneRate = rate(alone.ms / 1000);
    console.log(
      `  xterm.js alone (baseline) ${aloneRate.toFixed(1)} MiB/s (${alone.ms.toFixed(0)} ms), the same text written in the same page`,
    );
    console.log(`    main thread             ${share(alone)}`);
    console.log(`    longest frame gap       ${alone.longestGap.toFixed(0)} ms (${alone.slowFrames} gaps over 100 ms)`);
    const redraw = await measured(session, pid, XTERM_REDRAW, [SAMPLE_LINE, 120]);
    console.log(
      `  xterm.js redrawing only   a screenful a frame, little to parse: median gap ${redraw.medianGap.toFixed(0)} ms, ` +
        `longest ${redraw.longestGap.toFixed(0)} ms (the floor of a frame in a flood)`,
    );
    const paneRatio = paneRate / aloneRate;
    console.log(
      `  pane over xterm.js alone  ${paneRatio.toFixed(2)} (goal >= 0.8)${paneRatio >= 0.8 ? "" : "  BELOW GOAL"}; ` +
        `longest gap ${pane.longestGap.toFixed(0)} ms (goal <= 50)${pane.longestGap <= 50 ? "" : "  ABOVE GOAL"}`,
    );
    const stopped = await measured(session, pid, THROUGH_A_PANE, [`clear; cat '${file}'`, "[bench-stopped]", 1500]);
    console.log(
      stopped.shown
        ? `  Ctrl+C 1.5 s into the same cat: the next command's output on screen after ${stopped.stopMs.toFixed(0)} ms`
        : "  Ctrl+C 1.5 s into the same cat: the next command's output was NOT on screen within 60 s",
    );
  }
} finally {
  await program.stop();
}
