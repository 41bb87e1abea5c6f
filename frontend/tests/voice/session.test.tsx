import { beforeEach, describe, expect, it } from "vitest";
import { VoiceAudioError, type VoiceAudio } from "../../src/voice/audioEngine";
import { useVoiceSession } from "../../src/voice/useVoiceSession";
import { VoiceCompanionOverlay } from "../../src/voice/VoiceCompanionOverlay";
import { statusErrorCard, type VoiceStatus } from "../../src/voice/voiceState";
import { installFakeNative, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

/** An engine that records what the session asks of it; its start fails when told to. */
function fakeEngine() {
  const chunkListeners: ((chunk: string) => void)[] = [];
  const state = { starts: 0, stops: 0, pushed: [] as [string, string][], failWith: null as Error | null, flushMs: 0 };
  const audio: VoiceAudio = {
    start: async () => {
      state.starts += 1;
      if (state.failWith) throw state.failWith;
    },
    stop: async () => {
      state.stops += 1;
    },
    push: (itemId, data) => void state.pushed.push([itemId, data]),
    flush: async () => state.flushMs,
    onChunk: (callback) => {
      chunkListeners.push(callback);
      return () => {};
    },
    onIdle: () => () => {},
  };
  return Object.assign(state, { audio, chunk: (data: string) => chunkListeners.forEach((listener) => listener(data)) });
}

describe("the voice session", () => {
  const root = useTestRoot();
  let fake: FakeNative;
  let engine: ReturnType<typeof fakeEngine>;
  let primed: unknown;

  function Harness() {
    const session = useVoiceSession(() => engine.audio);
    return <VoiceCompanionOverlay session={session} />;
  }

  const status = (kind: string, extra: object = {}) =>
    root.act(() => fake.event("zintra://voice-capture-status", { kind, message: "", ...extra }));
  const text = () => document.body.textContent ?? "";

  beforeEach(() => {
    fake = installFakeNative("quick");
    engine = fakeEngine();
    primed = { ready: true, running: false, phase: "idle", message: "", shortcut: "Control+Alt+Space" };
    for (const name of [
      "voice_stop_session",
      "voice_start_session",
      "voice_push_audio",
      "voice_report_played",
      "voice_report_idle",
      "quick_set_hit_regions",
      "quick_hide",
    ]) {
      fake.handlers[name] = () => null;
    }
    fake.handlers.voice_get_status = () => primed;
  });

  it("opens the microphone when the runtime connects, streams its chunks, and closes it when the session ends", async () => {
    await root.render(<Harness />);
    expect(engine.starts).toBe(0);
    await status("connecting");
    expect(engine.starts).toBe(1);
    await status("listening");
    expect(engine.starts).toBe(1);
    await root.act(() => engine.chunk("AAAA"));
    expect(fake.invocations("voice_push_audio")).toEqual([{ data: "AAAA" }]);
    await status("idle");
    expect(engine.stops).toBeGreaterThan(0);
    expect(fake.invocations("voice_stop_session")).toEqual([]);
  });

  it("stops the native session when the microphone fails, and shows why", async () => {
    engine.failWith = new VoiceAudioError("permissionDenied", "Microphone access was denied.");
    await root.render(<Harness />);
    await status("connecting");
    expect(fake.invocations("voice_stop_session")).toHaveLength(1);
    expect(text()).toContain("Zintra needs microphone access to start a voice session.");
    expect(text()).toContain("Try again");
  });

  it("starts a new turn when the user speaks after a finished utterance", async () => {
    await root.render(<Harness />);
    await status("listening");
    const transcript = (role: string, words: string, final: boolean) =>
      root.act(() => fake.event("zintra://voice-transcript", { role, text: words, final }));
    await transcript("user", "What's ", false);
    await transcript("user", "due", false);
    expect(text()).toContain("“What's due”");
    await transcript("user", "What's due today?", true);
    await root.act(() => fake.event("zintra://voice-tool", { name: "tasks_list", status: "running" }));
    await root.act(() => fake.event("zintra://voice-tool", { name: "tasks_list", status: "done" }));
    await transcript("assistant", 'Two tasks. <task id="t1" />', true);
    await status("speaking");
    expect(document.querySelectorAll("[data-testid=voice-tool]")).toHaveLength(1);
    expect(text()).toContain("Checking your tasks");
    expect(document.querySelector("[data-testid=voice-reply]")?.textContent).toBe("Two tasks.");

    await status("listening");
    await transcript("user", "And tomorrow", false);
    expect(document.querySelector("[data-testid=voice-reply]")).toBeNull();
    expect(document.querySelectorAll("[data-testid=voice-tool]")).toHaveLength(0);
    expect(text()).toContain("“And tomorrow”");
  });

  it("plays reply audio and reports what was played of a flushed item", async () => {
    await root.render(<Harness />);
    await status("speaking");
    await root.act(() => fake.event("zintra://voice-audio", { itemId: "i1", data: "AAA=" }));
    expect(engine.pushed).toEqual([["i1", "AAA="]]);
    engine.flushMs = 1234.4;
    await root.act(() => fake.event("zintra://voice-flush", { itemId: "i1" }));
    expect(fake.invocations("voice_report_played")).toEqual([{ itemId: "i1", playedMs: 1234 }]);
  });

  it("opens the microphone for a session already listening when the page loads", async () => {
    primed = { ready: true, running: true, phase: "listening", message: "", shortcut: "" };
    await root.render(<Harness />);
    await root.act(() => Promise.resolve());
    expect(engine.starts).toBe(1);
    await root.act(() => engine.chunk("AAAA"));
    expect(fake.invocations("voice_push_audio")).toEqual([{ data: "AAAA" }]);
  });

  it("takes the first status from the runtime, unless an event came first", async () => {
    primed = { ready: true, running: true, phase: "error", message: "Relay gone", shortcut: "" };
    await root.render(<Harness />);
    expect(text()).toContain("Relay gone");
    expect(document.querySelector("[data-testid=voice-overlay]")?.getAttribute("data-phase")).toBe("error");
  });

  it("ends an active session from the character, and otherwise hides the window", async () => {
    await root.render(<Harness />);
    await status("listening");
    const character = () => document.querySelector<HTMLButtonElement>("[data-testid=voice-character-button]")!;
    expect(character().getAttribute("aria-label")).toBe("Zintra — Listening. Click to end the session.");
    await root.act(() => character().click());
    expect(fake.invocations("voice_stop_session")).toHaveLength(1);
    await status("idle");
    await root.act(() => character().click());
    expect(fake.invocations("quick_hide")).toHaveLength(1);
  });
});

describe("the voice status card", () => {
  const error = (code?: string, extra: Partial<VoiceStatus> = {}): VoiceStatus => ({ kind: "error", message: "", code, ...extra });
  it.each([
    [error("tooManyRequests"), "Another voice session is already running.", false, undefined],
    [error("sessionExpired"), "Session ended after 30 minutes.", true, undefined],
    [error("upstreamError", { detail: "502" }), "Voice is unavailable right now.", true, "502"],
    [error("connectionError", { detail: "refused" }), "Voice is unavailable right now.", true, "refused"],
    [error(undefined, { message: "Relay closed" }), "Relay closed", true, undefined],
    [error(), "Voice stopped.", true, undefined],
  ])("%o reads %s", (status, text, retry, detail) => {
    const card = statusErrorCard(status)!;
    expect([card.title, card.text, card.retry, card.detail]).toEqual(["Voice", text, retry, detail]);
  });

  it("is not shown for other phases", () => {
    expect(statusErrorCard({ kind: "listening", message: "" })).toBeNull();
  });
});
