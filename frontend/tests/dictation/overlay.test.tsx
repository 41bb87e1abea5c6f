import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { bandLevels, barTargets } from "../../src/dictation/recording";
import { DictationPill } from "../../src/dictation/DictationPill";
import { setLocale } from "../../src/appearance/i18n";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

/** The capture processor's node: what the test posts on its port is a captured chunk. */
class FakeCaptureNode {
  static last: FakeCaptureNode | null = null;
  port: { onmessage: ((event: { data: Float32Array }) => void) | null } = { onmessage: null };
  constructor(
    public context: unknown,
    public name: string,
  ) {
    FakeCaptureNode.last = this;
  }
  capture(samples: number[]) {
    this.port.onmessage?.({ data: Float32Array.from(samples) });
  }
}

describe("the dictation meter", () => {
  it("keeps quiet bands at the floor and mirrors the bands around the lowest", () => {
    const bins = new Uint8Array(64);
    bins.fill(255, 0, 3);
    const bands = bandLevels(bins);
    expect(bands[0]).toBe(1);
    expect(bands[6]).toBe(0.14);
    expect(barTargets([0, 1, 2, 3, 4, 5, 6])).toEqual([6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6]);
  });
});

const IDLE_STATUS = { phase: "idle", enabled: true, supported: true, registered: true, shortcut: "Control+Alt+KeyD" };

describe("the dictation pill", () => {
  const root = useTestRoot();
  let fake: FakeNative;
  let grant: (stream: unknown) => void;
  let level = 0;
  const frames: FrameRequestCallback[] = [];

  const state = (phase: string, extra: object = {}) =>
    root.act(() => fake.event("zintra://dictation-state", { phase, locked: false, ...extra }));

  beforeEach(() => {
    fake = installFakeNative("quick");
    for (const name of ["dictation_cancel", "dictation_submit", "dictation_hide"]) fake.handlers[name] = () => null;
    fake.handlers.dictation_get_status = () => ({ ...IDLE_STATUS });
    vi.stubGlobal("AudioWorkletNode", FakeCaptureNode);
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal("cancelAnimationFrame", () => {});
    vi.stubGlobal(
      "AudioContext",
      class {
        audioWorklet = { addModule: () => Promise.resolve() };
        createAnalyser() {
          return { frequencyBinCount: 64, getByteFrequencyData: (bins: Uint8Array) => bins.fill(level) };
        }
        createMediaStreamSource() {
          return { connect() {} };
        }
        close() {
          return Promise.resolve();
        }
      },
    );
    Object.defineProperty(navigator, "mediaDevices", {
      configurable: true,
      value: { getUserMedia: () => new Promise((resolve) => (grant = resolve)) },
    });
    FakeCaptureNode.last = null;
    frames.length = 0;
  });
  afterEach(() => vi.unstubAllGlobals());

  const stream = { getTracks: () => [{ stop() {} }] };
  const runMeter = () => frames.splice(0).forEach((frame) => frame(0));

  it("cancels when the key is let go before the microphone opens", async () => {
    await root.render(<DictationPill alone />);
    await state("recording");
    await state("idle");
    await root.act(() => grant(stream));
    expect(fake.invocations("dictation_cancel")).toEqual([{ message: "Hold the key a moment longer — the mic wasn't ready." }]);
    expect(FakeCaptureNode.last).toBeNull();
  });

  it("tells why in the interface language", { timeout: 30_000 }, async () => {
    await setLocale("fr");
    try {
      await root.render(<DictationPill alone />);
      await state("recording");
      await state("idle");
      await root.act(() => grant(stream));
      expect(fake.invocations("dictation_cancel")).toEqual([
        { message: "Maintiens la touche un peu plus longtemps — le micro n'était pas prêt." },
      ]);
    } finally {
      await setLocale("en");
    }
  });

  it("never sends a silent recording, and sends a heard one as Base64 PCM16 from the capture processor", async () => {
    await root.render(<DictationPill alone />);
    level = 10;
    await state("recording");
    await root.act(() => grant(stream));
    runMeter();
    await state("transcribing");
    expect(fake.invocations("dictation_cancel")).toEqual([{ message: "Didn't hear anything." }]);
    expect(fake.invocations("dictation_submit")).toEqual([]);

    level = 200;
    await state("recording");
    await root.act(() => grant(stream));
    await settle();
    expect(FakeCaptureNode.last?.name).toBe("zintra-voice-capture");
    runMeter();
    FakeCaptureNode.last!.capture([0, 0.5]);
    FakeCaptureNode.last!.capture([-1]);
    await state("transcribing");
    // 0, 16384 and -32767 as little-endian 16-bit samples.
    const pcm = btoa(String.fromCharCode(0x00, 0x00, 0x00, 0x40, 0x01, 0x80));
    expect(fake.invocations("dictation_submit")).toEqual([{ audio: pcm, format: "pcm16" }]);
  });

  it("records for a dictation already under way when the page loads, and submits it", async () => {
    fake.handlers.dictation_get_status = () => ({ ...IDLE_STATUS, phase: "recording" });
    await root.render(<DictationPill alone />);
    await settle();
    level = 200;
    await root.act(() => grant(stream));
    await settle();
    expect(FakeCaptureNode.last).not.toBeNull();
    runMeter();
    await state("transcribing");
    await vi.waitFor(() => expect(fake.invocations("dictation_submit")).toHaveLength(1));
    expect(fake.invocations("dictation_cancel")).toEqual([]);
  });

  it("a transcribing state without a recording cancels", async () => {
    await root.render(<DictationPill alone />);
    await state("transcribing");
    expect(fake.invocations("dictation_cancel")).toEqual([{ message: "Didn't catch anything — the mic wasn't ready." }]);
  });

  // Over the prompt or the voice chat the pill is theirs to show only while it says
  // something; alone, its window is hidden once the end has been shown.
  it.each([
    ["the done mark", { phase: "idle", text: "hello" }, 900],
    ["the error", { phase: "error", message: "No speech service." }, 3600],
  ])("shows %s over the prompt until it has been read, and leaves Escape to the prompt", async (_end, end, readFor) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      await root.render(<DictationPill alone={false} />);
      expect(document.querySelector('[data-testid="dictation-pill"]')).toBeNull();
      await state("transcribing");
      expect(document.querySelector(".dictation-root--over [data-testid=dictation-transcribing]")).not.toBeNull();
      await root.act(() => fake.event("zintra://dictation-state", { locked: false, ...end }));
      await root.act(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
      await root.act(() => vi.advanceTimersByTime(readFor - 1));
      expect(document.querySelector('[data-testid="dictation-pill"]')).not.toBeNull();
      expect(fake.invocations("dictation_hide")).toEqual([]);
      await root.act(() => vi.advanceTimersByTime(1));
      expect(document.querySelector('[data-testid="dictation-pill"]')).toBeNull();
      expect(fake.invocations("dictation_hide")).toHaveLength(1);
      expect(fake.invocations("dictation_cancel").filter(({ message }) => message === null)).toEqual([]);
      // The next dictation shows again.
      await state("recording");
      expect(document.querySelector("[data-testid=dictation-recording]")).not.toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("shows the error it was told, and Escape cancels", async () => {
    await root.render(<DictationPill alone />);
    await state("error", { message: "No speech service." });
    expect(document.querySelector('[data-testid="dictation-error"]')!.textContent).toContain("No speech service.");
    await root.act(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    await settle();
    expect(fake.invocations("dictation_cancel")).toEqual([{ message: null }]);
  });
});
