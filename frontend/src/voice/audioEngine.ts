// The voice audio engine: the microphone streamed out in 40 ms PCM16 chunks,
// and the reply's audio items played back, each item's played time reported
// when it is flushed.
import { MIC_TIMEOUT_MS, withTimeout } from "../dictation/recording";
import { encodePcm16, decodePcm16, framesToMs, SAMPLE_RATE } from "../audio/pcm16";
import { t } from "../appearance/i18n";
import { CAPTURE_OPTIONS, CAPTURE_PROCESSOR, PLAYBACK_PROCESSOR, workletUrl } from "../audio/worklet";

export type MicErrorKind = "permissionDenied" | "deviceNotFound" | "unsupported";

export interface MicError {
  kind: MicErrorKind;
  detail: string;
}

export class VoiceAudioError extends Error {
  constructor(
    readonly kind: MicErrorKind,
    message: string,
  ) {
    super(message);
    this.name = "VoiceAudioError";
  }
}

export interface VoiceAudio {
  start(): Promise<void>;
  push(itemId: string, data: string): void;
  /** Resolves with the milliseconds of the item that were played. */
  flush(itemId: string): Promise<number>;
  stop(): Promise<void>;
  onChunk(callback: (base64: string) => void): () => void;
  onIdle(callback: () => void): () => void;
}

/** What the engine takes from the page; tests hand in fakes. */
export interface AudioEnvironment {
  AudioContext?: typeof AudioContext;
  AudioWorkletNode?: typeof AudioWorkletNode;
  mediaDevices?: Pick<MediaDevices, "getUserMedia">;
}

const browserEnvironment = (): AudioEnvironment => ({
  AudioContext: globalThis.AudioContext,
  AudioWorkletNode: globalThis.AudioWorkletNode,
  mediaDevices: globalThis.navigator?.mediaDevices,
});

const unsupported = (message: string) => new VoiceAudioError("unsupported", message);

export function microphoneError(error: unknown): VoiceAudioError {
  const name = (error as { name?: string } | null)?.name ?? "";
  if (name === "TimeoutError") return unsupported(t("voice:engine.micTimedOut"));
  if (["NotAllowedError", "PermissionDeniedError", "SecurityError"].includes(name)) {
    return new VoiceAudioError("permissionDenied", t("voice:engine.micDenied"));
  }
  if (["NotFoundError", "DevicesNotFoundError", "OverconstrainedError"].includes(name)) {
    return new VoiceAudioError("deviceNotFound", t("voice:engine.micMissing"));
  }
  const message = error instanceof Error ? error.message : String(error);
  return unsupported(t("voice:engine.couldNotStart", { message }));
}

/** One named step of wiring the graph; its failure says which step failed. */
function wiringStep<T>(stepKey: string, action: () => T): T {
  try {
    return action();
  } catch (error) {
    const step = t(`voice:engine.step.${stepKey}`);
    console.error(`[zintra voice] could not ${step}:`, error);
    throw unsupported(t("voice:engine.stepFailed", { step, error: error instanceof Error ? error.message : String(error) }));
  }
}

interface Running {
  context: AudioContext;
  stream: MediaStream | null;
  source: MediaStreamAudioSourceNode | null;
  capture: AudioWorkletNode | null;
  playback: AudioWorkletNode | null;
}

async function openContext(env: AudioEnvironment): Promise<AudioContext> {
  let context: AudioContext;
  try {
    context = new env.AudioContext!({ sampleRate: SAMPLE_RATE });
  } catch {
    throw unsupported(t("voice:engine.noContext"));
  }
  if (context.sampleRate !== SAMPLE_RATE) {
    void context.close().catch(() => {});
    throw unsupported(t("voice:engine.wrongRate", { rate: SAMPLE_RATE, actual: context.sampleRate }));
  }
  return context;
}

async function resumeContext(context: AudioContext): Promise<void> {
  if (context.state !== "suspended") return;
  try {
    await context.resume();
  } catch {
    throw unsupported(t("voice:engine.noResume"));
  }
  if ((context.state as AudioContextState) === "suspended") {
    throw unsupported(t("voice:engine.suspended"));
  }
}

function openMicrophone(env: AudioEnvironment): Promise<MediaStream> {
  const request = env.mediaDevices!.getUserMedia({
    audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true, channelCount: 1 },
  });
  return withTimeout(request, MIC_TIMEOUT_MS).catch((error) => {
    throw microphoneError(error);
  });
}

function release(running: Running): void {
  running.capture?.port.close();
  running.playback?.port.close();
  for (const node of [running.source, running.capture, running.playback]) {
    try {
      node?.disconnect();
    } catch {
      // Never connected.
    }
  }
  running.stream?.getTracks().forEach((track) => track.stop());
  running.context.close().catch((error) => console.warn("[zintra voice] close voice audio context failed:", error));
}

export function createVoiceAudio(env: AudioEnvironment = browserEnvironment()): VoiceAudio {
  let running: Running | null = null;
  let generation = 0;
  const chunkListeners = new Set<(base64: string) => void>();
  const idleListeners = new Set<() => void>();
  const pendingFlushes = new Map<string, { promise: Promise<number>; resolve: (ms: number) => void }>();

  const settleFlushes = (itemId: string | null, ms: number) => {
    for (const [id, pending] of pendingFlushes) {
      if (itemId !== null && id !== itemId) continue;
      pending.resolve(ms);
      pendingFlushes.delete(id);
    }
  };

  const onPlaybackMessage = (message: { type?: string; itemId?: string; frames?: number }) => {
    if (message.type === "idle") idleListeners.forEach((listener) => listener());
    else if (message.type === "flushed" && typeof message.itemId === "string")
      settleFlushes(message.itemId, framesToMs(message.frames ?? 0));
  };

  async function build(own: Running, isCurrent: () => boolean): Promise<void> {
    await resumeContext(own.context);
    try {
      await own.context.audioWorklet.addModule(workletUrl);
    } catch {
      throw unsupported(t("voice:engine.noModule"));
    }
    own.stream = await openMicrophone(env);
    if (!isCurrent()) return;
    const { context, stream } = own;
    own.source = wiringStep("openStream", () => context.createMediaStreamSource(stream));
    const capture = wiringStep("createCapture", () => new env.AudioWorkletNode!(context, CAPTURE_PROCESSOR, CAPTURE_OPTIONS));
    own.capture = capture;
    capture.port.onmessage = (event: MessageEvent<Float32Array>) => {
      const chunk = encodePcm16(event.data);
      chunkListeners.forEach((listener) => listener(chunk));
    };
    wiringStep("connectMic", () => own.source!.connect(capture));
    const playback = wiringStep(
      "createPlayback",
      () => new env.AudioWorkletNode!(context, PLAYBACK_PROCESSOR, { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] }),
    );
    own.playback = playback;
    playback.port.onmessage = (event: MessageEvent) => onPlaybackMessage(event.data ?? {});
    wiringStep("reachOutput", () => playback.connect(context.destination));
  }

  async function stop(): Promise<void> {
    generation += 1;
    settleFlushes(null, 0);
    const current = running;
    running = null;
    if (!current) return;
    current.playback?.port.postMessage({ type: "stop" });
    release(current);
  }

  async function start(): Promise<void> {
    await stop();
    const mine = ++generation;
    if (!env.AudioContext || !env.AudioWorkletNode || typeof env.mediaDevices?.getUserMedia !== "function") {
      throw unsupported(t("voice:engine.noCapture"));
    }
    const own: Running = { context: await openContext(env), stream: null, source: null, capture: null, playback: null };
    try {
      await build(own, () => mine === generation);
    } catch (error) {
      release(own);
      if (error instanceof VoiceAudioError) throw error;
      console.error("[zintra voice] audio engine failed to start:", error);
      throw unsupported(t("voice:engine.failed"));
    }
    // A stop while starting wins: nothing of this start stays open.
    if (mine !== generation) release(own);
    else running = own;
  }

  function push(itemId: string, data: string): void {
    const samples = decodePcm16(data);
    running?.playback?.port.postMessage({ type: "push", itemId, samples }, [samples.buffer]);
  }

  function flush(itemId: string): Promise<number> {
    if (!running?.playback) return Promise.resolve(0);
    const pending = pendingFlushes.get(itemId);
    if (pending) return pending.promise;
    let resolve: (ms: number) => void = () => {};
    const promise = new Promise<number>((done) => (resolve = done));
    pendingFlushes.set(itemId, { promise, resolve });
    running.playback.port.postMessage({ type: "flush", itemId });
    return promise;
  }

  const subscribe =
    <T>(listeners: Set<T>) =>
    (callback: T) => {
      listeners.add(callback);
      return () => void listeners.delete(callback);
    };

  return { start, push, flush, stop, onChunk: subscribe(chunkListeners), onIdle: subscribe(idleListeners) };
}
