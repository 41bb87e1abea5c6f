// The assistant's voice relay as the tests need it, in front of the fake backend:
// it says it is ready, takes the microphone's audio frames (noting each one's size
// and loudest sample), and after a few of them answers one turn: what the user
// said, a tool, the reply's words and a spoken reply, which the user then
// interrupts, so the client reports how much of it was played.
import { startSocketFront } from "./websocket_front.mjs";

const RELAY = /^\/v1\/ai\/voice\/ws(\?|$)/;
const HEARD_AFTER_FRAMES = 5;
const RATE = 24_000;
const INTERRUPT_AFTER_MS = 600;

/** `seconds` of a quiet 440 Hz tone as PCM16 little-endian, in Base64 chunks of 100 ms. */
function toneChunks(seconds) {
  const chunks = [];
  const frames = Math.round(seconds * RATE);
  for (let start = 0; start < frames; start += RATE / 10) {
    const length = Math.min(RATE / 10, frames - start);
    const bytes = Buffer.alloc(length * 2);
    for (let i = 0; i < length; i += 1)
      bytes.writeInt16LE(Math.round(0.2 * Math.sin((2 * Math.PI * 440 * (start + i)) / RATE) * 32767), i * 2);
    chunks.push(bytes.toString("base64"));
  }
  return chunks;
}

export async function startVoiceRelay(backendUrl) {
  const relay = { audioFrames: [], control: [], sessions: 0 };
  const front = await startSocketFront(backendUrl, (url) => {
    if (!RELAY.test(url)) return null;
    return (socket) => {
      relay.sessions += 1;
      const send = (frame) => socket.sendText(JSON.stringify(frame));
      send({ kind: "ready", voice: "marin", model: "fake-voice" });
      let answered = false;
      const message = (bytes) => {
        const frame = JSON.parse(bytes.toString("utf8"));
        if (frame.kind !== "audio") {
          relay.control.push(frame);
          return;
        }
        const samples = Buffer.from(frame.data, "base64");
        let peak = 0;
        for (let i = 0; i + 1 < samples.length; i += 2) peak = Math.max(peak, Math.abs(samples.readInt16LE(i)));
        relay.audioFrames.push({ bytes: samples.length, peak });
        if (answered || relay.audioFrames.length < HEARD_AFTER_FRAMES) return;
        answered = true;
        send({
          kind: "transcript",
          role: "user",
          text: "What's on today?",
          final: true,
        });
        send({ kind: "tool", name: "tasks.list", status: "running" });
        send({ kind: "tool", name: "tasks.list", status: "done" });
        send({
          kind: "transcript",
          role: "assistant",
          text: "Two tasks today: the report and the groceries.",
          final: true,
        });
        for (const data of toneChunks(1.2)) send({ kind: "audio", itemId: "reply-1", data });
        // The user cuts in while the reply plays: the client says how much of it was heard.
        setTimeout(() => {
          send({ kind: "speechStarted", itemId: "reply-1" });
          send({ kind: "done" });
        }, INTERRUPT_AFTER_MS);
      };
      return { message, closed: () => {} };
    };
  });
  return Object.assign(relay, { url: front.url, stop: front.stop });
}
