// The dictation window's microphone: it records while the native side says
// "recording" and hands the recording over, or tells the native side why not.
import { t } from "../appearance/i18n";
import { invoke, logFailure } from "../bridge/commands";

export const MIC_TIMEOUT_MS = 10_000;
export const HEARD_THRESHOLD = 0.3;
export const METER_BARS = 13;
export const MIN_BAR_LEVEL = 0.14;

const FORMATS: [string, string][] = [
  ["audio/webm;codecs=opus", "webm"],
  ["audio/webm", "webm"],
  ["audio/ogg;codecs=opus", "ogg"],
  ["audio/mp4", "m4a"],
];

/** What the overlay says when a recording cannot be made or heard; looked up when it happens. */
const message = (key: "noFormat" | "blocked" | "timedOut" | "noMic" | "tooShort" | "silent" | "unreadable" | "notReady") =>
  t(`common:dictation.${key}`);

/** The first recording type this engine supports, with the format the native side is told. */
export function recordingFormat(supports: (type: string) => boolean): { type: string; format: string } | null {
  const found = FORMATS.find(([type]) => supports(type));
  return found ? { type: found[0], format: found[1] } : null;
}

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

function readBase64(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result ?? "");
      const at = url.indexOf(";base64,");
      resolve(at < 0 ? "" : url.slice(at + ";base64,".length));
    };
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

export interface Recorder {
  start(): Promise<void>;
  stop(submit: boolean): void;
  release(): void;
}

/** One recording at a time; `stillRecording` says whether the native side still wants it; `onLevels` feeds the meter. */
export function createRecorder(stillRecording: () => boolean, onLevels: (bands: number[] | null) => void): Recorder {
  let recorder: MediaRecorder | null = null;
  let stream: MediaStream | null = null;
  let audio: AudioContext | null = null;
  let frame = 0;
  let submit = false;
  let peak: number | null = null;
  let starting = false;

  const releaseAll = () => {
    cancelAnimationFrame(frame);
    stream?.getTracks().forEach((track) => track.stop());
    stream = null;
    void audio?.close().catch(() => {});
    audio = null;
    onLevels(null);
  };

  const startMeter = (source: MediaStream) => {
    try {
      audio = new AudioContext();
      const analyser = audio.createAnalyser();
      analyser.fftSize = 128;
      analyser.smoothingTimeConstant = 0.7;
      audio.createMediaStreamSource(source).connect(analyser);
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

  return {
    async start() {
      if (recorder || starting) return;
      const chosen = typeof MediaRecorder === "undefined" ? null : recordingFormat((type) => MediaRecorder.isTypeSupported(type));
      if (!chosen) return cancel(message("noFormat"));
      starting = true;
      try {
        stream = await withTimeout(navigator.mediaDevices.getUserMedia({ audio: true }), MIC_TIMEOUT_MS);
      } catch (error) {
        starting = false;
        return cancel(microphoneFailure(error));
      }
      starting = false;
      if (!stillRecording()) {
        releaseAll();
        return cancel(message("tooShort"));
      }
      const chunks: Blob[] = [];
      const running = new MediaRecorder(stream, { mimeType: chosen.type });
      recorder = running;
      submit = false;
      peak = null;
      running.ondataavailable = (event) => {
        if (event.data.size > 0) chunks.push(event.data);
      };
      running.onstop = () => {
        recorder = null;
        releaseAll();
        if (!submit) return;
        if (peak !== null && peak < HEARD_THRESHOLD) return cancel(message("silent"));
        readBase64(new Blob(chunks, { type: chosen.type })).then(
          (audioText) => logFailure(invoke("dictation_submit", { audio: audioText, format: chosen.format }), "dictation submit"),
          () => cancel(message("unreadable")),
        );
      };
      running.start();
      startMeter(stream);
    },
    stop(wantSubmit) {
      if (!recorder) {
        releaseAll();
        if (wantSubmit) cancel(message("notReady"));
        return;
      }
      submit = wantSubmit;
      if (recorder.state !== "inactive") recorder.stop();
      else releaseAll();
    },
    release() {
      submit = false;
      if (recorder && recorder.state !== "inactive") recorder.stop();
      recorder = null;
      releaseAll();
    },
  };
}
