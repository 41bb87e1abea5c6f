import { describe, expect, it } from "vitest";
import { createVoiceAudio, VoiceAudioError, type AudioEnvironment } from "../../src/voice/audioEngine";
import { CHUNK_FRAMES, decodePcm16, encodePcm16, floatToPcm16, framesToMs } from "../../src/audio/pcm16";
import WORKLET_SOURCE from "../../src/audio/audioWorklet.js?raw";

describe("PCM16 frames", () => {
  it("clamps, scales by 32767 with rounding, and writes little-endian", () => {
    const bytes = floatToPcm16(new Float32Array([0, 1, -1, 2, -3, 0.5, -0.5, NaN]));
    const words = Array.from({ length: 8 }, (_, i) => new DataView(bytes.buffer).getInt16(i * 2, true));
    expect(words).toEqual([0, 32767, -32767, 32767, -32767, 16384, -16383, 0]);
    expect([...bytes.subarray(2, 4)]).toEqual([0xff, 0x7f]);
  });

  it("travels as padded Base64 and comes back within one step of 1/32767", () => {
    const samples = new Float32Array([0.25, -0.75]);
    const text = encodePcm16(samples);
    expect(text).toBe(btoa(String.fromCharCode(...floatToPcm16(samples))));
    expect(text.endsWith("==")).toBe(true);
    const back = decodePcm16(text);
    expect(back).toHaveLength(2);
    back.forEach((value, i) => expect(Math.abs(value - samples[i])).toBeLessThanOrEqual(1 / 32767));
    expect(decodePcm16(btoa("\x01\x00\x02"))).toEqual(new Float32Array([1 / 32767]));
  });

  it("is 960 frames per 40 ms chunk, and rounds durations to whole ms", () => {
    expect(CHUNK_FRAMES).toBe(960);
    expect(framesToMs(CHUNK_FRAMES)).toBe(40);
    expect(framesToMs(36)).toBe(2);
    expect(framesToMs(35)).toBe(1);
    expect(encodePcm16(new Float32Array(CHUNK_FRAMES))).toHaveLength(2560);
  });
});

interface Port {
  posted: unknown[];
  onmessage: ((event: { data: unknown }) => void) | null;
  postMessage(message: unknown): void;
}

/** Runs the worklet module as the audio thread would, and hands back its processors. */
function loadProcessors() {
  const registered: Record<string, new () => { port: Port; process(inputs: unknown, outputs?: unknown): boolean }> = {};
  class AudioWorkletProcessor {
    port: Port = {
      posted: [],
      onmessage: null,
      postMessage(message: unknown) {
        this.posted.push(message);
      },
    };
  }
  new Function("AudioWorkletProcessor", "registerProcessor", WORKLET_SOURCE)(AudioWorkletProcessor, (name: string, processor: never) => {
    registered[name] = processor;
  });
  return {
    capture: new registered["zintra-voice-capture"](),
    playback: new registered["zintra-voice-playback"](),
  };
}

const block = (length: number, value = 0.5) => new Float32Array(length).fill(value);
const render = (processor: { process(inputs: unknown, outputs: unknown): boolean }, frames = 128) => {
  const out = new Float32Array(frames);
  processor.process([], [[out]]);
  return out;
};

describe("the capture processor", () => {
  it("posts only full 960-frame chunks, carrying partial blocks over", () => {
    const { capture } = loadProcessors();
    for (let i = 0; i < 7; i += 1) capture.process([[block(128, i)]]);
    expect(capture.port.posted).toHaveLength(0);
    capture.process([[block(128, 7)]]);
    expect(capture.port.posted).toHaveLength(1);
    const chunk = capture.port.posted[0] as Float32Array;
    expect(chunk).toHaveLength(960);
    expect(chunk[959]).toBe(7);
    capture.process([[block(2000)]]);
    expect((capture.port.posted as Float32Array[]).map((c) => c.length)).toEqual([960, 960, 960]);
    expect(capture.process([[]])).toBe(true);
  });
});

describe("the playback processor", () => {
  const push = (p: { port: Port }, itemId: string, samples: Float32Array) => p.port.onmessage!({ data: { type: "push", itemId, samples } });
  const flush = (p: { port: Port }, itemId: string) => p.port.onmessage!({ data: { type: "flush", itemId } });

  it("plays items in order, keeps one count for a lone item's late chunks, and says idle once", () => {
    const { playback } = loadProcessors();
    push(playback, "a", block(100, 0.1));
    push(playback, "a", new Float32Array(0));
    const first = render(playback);
    expect(first[99]).toBeCloseTo(0.1);
    expect(first[100]).toBe(0);
    expect(playback.port.posted).toEqual([{ type: "idle" }]);
    render(playback);
    expect(playback.port.posted).toHaveLength(1);

    push(playback, "a", block(50, 0.2));
    push(playback, "b", block(50, 0.3));
    const second = render(playback);
    expect(second[49]).toBeCloseTo(0.2);
    expect(second[50]).toBeCloseTo(0.3);
    flush(playback, "a");
    expect(playback.port.posted.at(-1)).toEqual({ type: "flushed", itemId: "a", frames: 0 });
  });

  it("reports the frames rendered of a flushed item, 0 for one not queued, and empties the queue", () => {
    const { playback } = loadProcessors();
    push(playback, "a", block(300));
    render(playback);
    flush(playback, "a");
    expect(playback.port.posted.at(-1)).toEqual({ type: "flushed", itemId: "a", frames: 128 });
    expect(render(playback).every((v) => v === 0)).toBe(true);
    flush(playback, "x");
    expect(playback.port.posted.at(-1)).toEqual({ type: "flushed", itemId: "x", frames: 0 });
  });
});

class FakePort {
  posted: Array<{ type: string; itemId?: string }> = [];
  onmessage: ((event: { data: unknown }) => void) | null = null;
  postMessage(message: { type: string; itemId?: string }) {
    this.posted.push(message);
  }
  close() {}
  reply(data: unknown) {
    this.onmessage?.({ data });
  }
}

function fakeEnvironment(options: { rate?: number; micError?: string } = {}) {
  const nodes: { name: string; port: FakePort }[] = [];
  const tracks = [
    {
      stopped: false,
      stop() {
        this.stopped = true;
      },
    },
  ];
  const contexts: { closed: boolean }[] = [];
  class Context {
    sampleRate = options.rate ?? 24_000;
    state = "running";
    destination = {};
    closed = false;
    audioWorklet = { addModule: () => Promise.resolve() };
    constructor() {
      contexts.push(this);
    }
    createMediaStreamSource() {
      return { connect() {}, disconnect() {} };
    }
    close() {
      this.closed = true;
      return Promise.resolve();
    }
  }
  class Node {
    port = new FakePort();
    constructor(_context: unknown, name: string) {
      nodes.push({ name, port: this.port });
    }
    connect() {}
    disconnect() {}
  }
  const env: AudioEnvironment = {
    AudioContext: Context as unknown as typeof AudioContext,
    AudioWorkletNode: Node as unknown as typeof AudioWorkletNode,
    mediaDevices: {
      getUserMedia: () =>
        options.micError
          ? Promise.reject(Object.assign(new Error("no"), { name: options.micError }))
          : Promise.resolve({ getTracks: () => tracks } as unknown as MediaStream),
    },
  };
  const port = (name: string) => nodes.find((node) => node.name === name)!.port;
  return { env, port, tracks, contexts };
}

describe("the voice audio engine", () => {
  it("turns captured chunks into Base64 frames and shares one flush per item", async () => {
    const { env, port } = fakeEnvironment();
    const audio = createVoiceAudio(env);
    const chunks: string[] = [];
    audio.onChunk((chunk) => chunks.push(chunk));
    await audio.start();
    port("zintra-voice-capture").reply(new Float32Array(CHUNK_FRAMES));
    expect(chunks).toEqual([btoa("\0".repeat(2 * CHUNK_FRAMES))]);

    audio.push("item-1", encodePcm16(new Float32Array([0.5, 0.5])));
    const playback = port("zintra-voice-playback");
    expect(playback.posted[0]).toMatchObject({ type: "push", itemId: "item-1" });
    const first = audio.flush("item-1");
    const second = audio.flush("item-1");
    expect(second).toBe(first);
    expect(playback.posted.filter((m) => m.type === "flush")).toHaveLength(1);
    playback.reply({ type: "flushed", itemId: "item-1", frames: 2400 });
    await expect(first).resolves.toBe(100);
  });

  it("reports 0 for a flush without a running engine and for flushes pending at stop", async () => {
    const { env, tracks, contexts } = fakeEnvironment();
    const audio = createVoiceAudio(env);
    await expect(audio.flush("x")).resolves.toBe(0);
    await audio.start();
    const pending = audio.flush("y");
    await audio.stop();
    await expect(pending).resolves.toBe(0);
    expect(tracks[0].stopped).toBe(true);
    expect(contexts[0].closed).toBe(true);
  });

  it.each([
    [{ micError: "NotAllowedError" }, "permissionDenied", "Microphone access was denied."],
    [{ micError: "OverconstrainedError" }, "deviceNotFound", "No microphone was found."],
    [{ micError: "AbortError" }, "unsupported", "Voice could not start: no"],
    [{ rate: 48_000 }, "unsupported", "Audio device does not support 24000Hz (got 48000Hz)."],
  ])("fails %o as %s, and leaves nothing open", async (options, kind, message) => {
    const { env, contexts } = fakeEnvironment(options);
    const failure = await createVoiceAudio(env)
      .start()
      .catch((error: VoiceAudioError) => error);
    expect(failure).toBeInstanceOf(VoiceAudioError);
    expect(failure).toMatchObject({ kind, message });
    expect(contexts.every((context) => context.closed)).toBe(true);
  });

  it("says so when the page has no microphone capture at all", async () => {
    await expect(createVoiceAudio({}).start()).rejects.toMatchObject({
      kind: "unsupported",
      message: "This device does not support microphone capture.",
    });
  });
});
