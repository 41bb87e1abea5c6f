// The dictation window's microphone: it records while the native side says
// "recording" and hands the recording over, or tells the native side why not.
// The recording is taken through the capture processor that voice uses (24 kHz
// mono, as PCM16 "pcm16"), which the native side encodes for transcription: the
// web view's own recorder offers none of the formats the service takes.
import { floatToPcm16, SAMPLE_RATE } from "../audio/pcm16";
import { CAPTURE_OPTIONS, CAPTURE_PROCESSOR, workletUrl } from "../audio/worklet";
import { t } from "../appearance/i18n";
import { encodeBase64 } from "../bridge/base64";
import { invoke, logFailure } from "../bridge/commands";

export const MIC_TIMEOUT_MS = 10_000;
export const HEARD_THRESHOLD = 0.3;
export const METER_BARS = 13;
export const MIN_BAR_LEVEL = 0.14;

export const RECORDING_FORMAT = "pcm16";

/** What the overlay says when a recording cannot be made or heard; looked up when it happens. */
const message = (key: "noFormat" | "blocked" | "timedOut" | "noMic" | "tooShort" | "silent" | "unreadable" | "notReady") =>
  t(`common:dictation.${key}`);

export function microphoneFailure(error: unknown): string {
  const name = (error as { name?: string } | null)?.name;
  if (name === "NotAllowedError" || name === "SecurityError") return message("blocked");
  if (name === "TimeoutError") return message("timedOut");
  return message("noMic");
}

/** Seven band levels from the lowest third of the frequency bins. */
export function bandLevels(bins: Uint8Array): number[] {
  const used = Math.max(7, Math.floor(bins.length / 3));
  const size = Math.max(1, Math.floor(used / 7));
  return Array.from({ length: 7 }, (_, band) => {
    let sum = 0;
    for (let i = band * size; i < (band + 1) * size; i += 1) sum += bins[i] ?? 0;
    return Math.min(1, Math.max(MIN_BAR_LEVEL, Math.pow(sum / size / 255, 0.65)));
  });
}

/** The thirteen bars: the bands mirrored around the lowest one in the middle. */
export const barTargets = (bands: number[]) => [6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6].map((band) => bands[band]);

/** A bar moves quickly up towards its level and slowly back down. */
export const easeBar = (current: number, target: number) => current + (target - current) * (target > current ? 0.55 : 0.16);

const cancel = (message: string | null) => logFailure(invoke("dictation_cancel", { message }), "dictation cancel");

export function withTimeout<T>(promise: Promise<T>, ms: number): Promise<T> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(Object.assign(new Error("timed out"), { name: "TimeoutError" })), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

/** The captured chunks as one PCM16 recording in Base64. */
function recordingText(chunks: Float32Array[]): string {
  const samples = new Float32Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    samples.set(chunk, at);
    at += chunk.length;
  }
  return encodeBase64(floatToPcm16(samples));
}

export interface Recorder {
  start(): Promise<void>;
  stop(submit: boolean): void;
  release(): void;
}

/** What the recorder takes from the page; tests hand in fakes. */
export interface RecordingEnvironment {
  AudioContext?: typeof AudioContext;
  AudioWorkletNode?: typeof AudioWorkletNode;
}

const pageAudio = (): RecordingEnvironment => ({ AudioContext: globalThis.AudioContext, AudioWorkletNode: globalThis.AudioWorkletNode });

/** One recording at a time; `stillRecording` says whether the native side still wants it; `onLevels` feeds the meter. */
export function createRecorder(
  stillRecording: () => boolean,
  onLevels: (bands: number[] | null) => void,
  env: RecordingEnvironment = pageAudio(),
): Recorder {
  let capture: AudioWorkletNode | null = null;
  let chunks: Float32Array[] = [];
  let stream: MediaStream | null = null;
  let audio: AudioContext | null = null;
  let frame = 0;
  let peak: number | null = null;
  let starting = false;

  const releaseAll = () => {
    cancelAnimationFrame(frame);
    if (capture) capture.port.onmessage = null;
    capture = null;
    stream?.getTracks().forEach((track) => track.stop());
    stream = null;
    void audio?.close().catch(() => {});
    audio = null;
    onLevels(null);
  };

  const startMeter = (context: AudioContext, source: MediaStreamAudioSourceNode) => {
    try {
      const analyser = context.createAnalyser();
      analyser.fftSize = 128;
      analyser.smoothingTimeConstant = 0.7;
      source.connect(analyser);
      const bins = new Uint8Array(analyser.frequencyBinCount);
      const step = () => {
        analyser.getByteFrequencyData(bins);
        const bands = bandLevels(bins);
        peak = Math.max(peak ?? 0, ...bands);
        onLevels(bands);
        frame = requestAnimationFrame(step);
      };
      frame = requestAnimationFrame(step);
    } catch {
      console.warn("dictation meter unavailable");
    }
  };

  /** The microphone's graph: its source into the capture processor, and the meter. */
  const capturing = async (microphone: MediaStream): Promise<boolean> => {
    try {
      const context = new env.AudioContext!({ sampleRate: SAMPLE_RATE });
      audio = context;
      await context.audioWorklet.addModule(workletUrl);
      const source = context.createMediaStreamSource(microphone);
      const node = new env.AudioWorkletNode!(context, CAPTURE_PROCESSOR, CAPTURE_OPTIONS);
      node.port.onmessage = (event: MessageEvent<Float32Array>) => void chunks.push(event.data);
      source.connect(node);
      capture = node;
      startMeter(context, source);
      return true;
    } catch (error) {
      console.warn("dictation capture unavailable", error);
      return false;
    }
  };

  const finish = (submit: boolean) => {
    const recorded = chunks;
    chunks = [];
    releaseAll();
    if (!submit) return;
    if (peak !== null && peak < HEARD_THRESHOLD) return cancel(message("silent"));
    logFailure(invoke("dictation_submit", { audio: recordingText(recorded), format: RECORDING_FORMAT }), "dictation submit");
  };

  return {
    async start() {
      if (capture || starting) return;
      if (!env.AudioContext || !env.AudioWorkletNode || typeof navigator.mediaDevices?.getUserMedia !== "function") {
        return cancel(message("noFormat"));
      }
      starting = true;
      try {
        stream = await withTimeout(navigator.mediaDevices.getUserMedia({ audio: true }), MIC_TIMEOUT_MS);
      } catch (error) {
        starting = false;
        return cancel(microphoneFailure(error));
      }
      if (!stillRecording()) {
        starting = false;
        releaseAll();
        return cancel(message("tooShort"));
      }
      chunks = [];
      peak = null;
      const ready = await capturing(stream);
      starting = false;
      if (!ready) {
        releaseAll();
        return cancel(message("noFormat"));
      }
      if (!stillRecording()) finish(false);
    },
    stop(wantSubmit) {
      if (!capture) {
        if (!starting) releaseAll();
        if (wantSubmit) cancel(message("notReady"));
        return;
      }
      finish(wantSubmit);
    },
    release() {
      chunks = [];
      releaseAll();
    },
  };
}
