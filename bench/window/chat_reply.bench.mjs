// A 1 MB chat reply streamed in small deltas to the Companion page of the real
// window, against the same reply relayed to the same page with nothing but a
// byte count listening, in the same run. The page stops a reply at 40,000
// characters and ignores the rest of the stream; what is measured is what the
// whole megabyte costs the page while it arrives: the web process's CPU time
// (its main thread runs the page), the frames the page dropped, and the longest
// gap between its frames. Turns alternate between the two; medians count. Then
// the same megabyte in 20-byte deltas, only counted, against its goal of web process
// time.
//   node bench/window/chat_reply.bench.mjs <zintra> [--short]
// Needs ZINTRA_FAKE_BACKEND_SERVER (scripts/bench.sh sets it).
import { readFileSync } from "node:fs";

const [executable, ...flags] = process.argv.slice(2);
if (!executable) {
  console.error("usage: chat_reply.bench.mjs <zintra> [--short]");
  process.exit(2);
}
const short = flags.includes("--short");
const pairs = short ? 1 : 5;
const REPLY_BYTES = 1 << 20;
const DELTA_BYTES = 256;
const SMALL_DELTA_BYTES = 20;
const SMALL_DELTA_GOAL_MS = 100;

if (!process.env.ZINTRA_FAKE_BACKEND_SERVER) {
  console.log("the chat reply benchmark needs the fake backend server (ZINTRA_FAKE_BACKEND_SERVER): skipped");
  process.exit(0);
}
process.env.ZINTRA_EXE = executable;
const { waitFor } = await import("../../tests/e2e/harness.mjs");
const { waitForSessionState } = await import("../../tests/e2e/page.mjs");
const { processOf } = await import("../../tests/e2e/processes.mjs");
const { PASSWORD, signInFromGate, startRig } = await import("../../tests/e2e/rig.mjs");

const ACCOUNT = { email: "bench-chat@example.com", password: PASSWORD, displayName: "Bench" };
const CLOCK_TICKS_PER_SECOND = 100;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function threadTicks(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return Number(fields[11]) + Number(fields[12]);
}

// Prose with Markdown in it, as a long reply would have, cut into small deltas.
function replyScript(deltaBytes) {
  const paragraph =
    "Here is **the plan** for the week, with a [link](https://example.com) and `code` in it.\n" +
    "- one item of the list\n- another item, a little longer than the first\n\n";
  const text = paragraph.repeat(Math.ceil(REPLY_BYTES / paragraph.length)).slice(0, REPLY_BYTES);
  const steps = [];
  for (let start = 0; start < text.length; start += deltaBytes)
    steps.push({ event: { kind: "delta", text: text.slice(start, start + deltaBytes) } });
  steps.push({ event: { kind: "done" } });
  return steps;
}

// In the page: counts the stream's bytes and the page's frames from the start
// until the stream's last event and the page has settled after it.
const MEASURE = `
  const [how, done] = arguments;
  const bridge = window.__zintraBridge;
  const original = bridge.event;
  let bytes = 0, ended = false, frames = 0, dropped = 0, longestGap = 0, last = 0, start = 0, finished = 0;
  bridge.event = function (name, payload) {
    if (name === "zintra://chat-stream") {
      if (payload.kind === "delta") bytes += payload.text.length;
      if (payload.kind === "done") { ended = true; finished = performance.now(); }
    }
    return original.call(this, name, payload);
  };
  const frame = (now) => {
    if (last) {
      const gap = now - last;
      longestGap = Math.max(longestGap, gap);
      dropped += Math.max(0, Math.round(gap / (1000 / 60)) - 1);
    }
    last = now;
    frames += 1;
    const settled = ended && (how === "raw" || !document.querySelector('[data-testid="chat-streaming"]')) && now - finished > 250;
    if (!settled) return requestAnimationFrame(frame);
    bridge.event = original;
    done({ bytes, ms: finished - start, frames, dropped, longestGap });
  };
  const begin = () => {
    start = performance.now();
    if (how === "raw") {
      const message = JSON.stringify({ kind: "invoke", cmd: "chat_stream", args: { dynamicContext: "", history: [{ role: "user", content: "go" }] } });
      window.webkit.messageHandlers.zintra.postMessage(message);
    } else document.querySelector('[data-testid="chat-send"]').click();
    requestAnimationFrame(frame);
  };
  // The message is typed before the clock starts, as a user types it before sending,
  // and both runs begin from a page that has drawn what it shows.
  if (how === "page") {
    const input = document.querySelector('[data-testid="chat-input"]');
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(input, "Write me something long");
    input.dispatchEvent(new Event("input", { bubbles: true }));
  }
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(begin, 0)));
`;

const rig = await startRig([ACCOUNT]);
try {
  const session = await rig.start();
  await session.post("/timeouts", { script: 600000 });
  await signInFromGate(session, ACCOUNT);
  await waitForSessionState(session, "signed-in");
  await session.execute(`document.querySelector('[data-testid="nav-companion"]').click();`);
  await waitFor("the composer", () => session.execute(`return !!document.querySelector('[data-testid="chat-input"]');`));
  const scriptReply = async (deltaBytes) => {
    const script = await fetch(`${rig.backendUrl}/test/chat-script`, { method: "POST", body: JSON.stringify({ steps: replyScript(deltaBytes) }) });
    if (script.status !== 204) throw new Error(`scripting the chat stream: ${script.status}`);
  };
  await scriptReply(DELTA_BYTES);
  const webProcess = processOf("WebKitWebProces", rig.home.home);
  if (!webProcess) throw new Error("the web process was not found");

  const measured = async (how) => {
    const before = threadTicks(webProcess);
    const result = await session.post("/execute/async", { script: MEASURE, args: [how] });
    result.cpuMs = ((threadTicks(webProcess) - before) * 1000) / CLOCK_TICKS_PER_SECOND;
    if (result.bytes !== REPLY_BYTES) throw new Error(`${how}: the page received ${result.bytes} bytes, not ${REPLY_BYTES}`);
    return result;
  };
  const runs = { raw: [], page: [] };
  for (let pair = 0; pair < pairs; pair += 1) {
    for (const how of pair % 2 === 0 ? ["raw", "page"] : ["page", "raw"]) {
      const result = await measured(how);
      runs[how].push(result);
      if (how === "page") {
        const error = await session.execute(`return document.querySelector('[data-testid="chat-error"]')?.textContent ?? "";`);
        if (!error.includes("ran unusually long")) throw new Error(`the page did not stop the reply at its cap: ${error}`);
      }
    }
  }

  const of = (how, field) => median(runs[how].map((run) => run[field]));
  console.log(`a 1 MB chat reply in ${DELTA_BYTES}-byte deltas, median of ${pairs}:`);
  for (const [label, field, unit] of [
    ["time from the start to the last event", "ms", "ms"],
    ["CPU time of the web process", "cpuMs", "ms"],
    ["frames dropped", "dropped", ""],
    ["longest gap between frames", "longestGap", "ms"],
  ]) {
    console.log(`  ${label.padEnd(38)} raw ${of("raw", field).toFixed(0).padStart(6)}${unit}   page ${of("page", field).toFixed(0).padStart(6)}${unit}`);
  }
  console.log(`  page / raw, time to take in the reply  ${(of("page", "ms") / of("raw", "ms")).toFixed(2)} (goal: at most 1.3)`);
  console.log(`  page / raw, web process CPU time       ${(of("page", "cpuMs") / Math.max(1, of("raw", "cpuMs"))).toFixed(2)}`);

  await scriptReply(SMALL_DELTA_BYTES);
  const small = [];
  for (let run = 0; run < pairs; run += 1) small.push(await measured("raw"));
  const smallCpu = median(small.map((run) => run.cpuMs));
  console.log(
    `the same reply in ${SMALL_DELTA_BYTES}-byte deltas, only counted, median of ${pairs}: ${smallCpu.toFixed(0)} ms of web process CPU ` +
      `in ${median(small.map((run) => run.ms)).toFixed(0)} ms (goal: at most ${SMALL_DELTA_GOAL_MS} ms of CPU)${smallCpu <= SMALL_DELTA_GOAL_MS ? "" : "  ABOVE GOAL"}`,
  );
} finally {
  await rig.stop();
}
