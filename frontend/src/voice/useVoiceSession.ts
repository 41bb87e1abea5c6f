// One voice session per quick window: the native runtime's status drives the
// audio engine, and the transcript, tool and audio events build what is shown
// and heard.
import { useCallback, useEffect, useRef, useState } from "react";
import { t } from "../appearance/i18n";
import { invoke, logFailure } from "../bridge/commands";
import { subscribeCrossWindow } from "../bridge/subscription";
import { createVoiceAudio, VoiceAudioError, type MicError, type VoiceAudio } from "./audioEngine";
import {
  EMPTY_TRANSCRIPT,
  engineAction,
  isActivePhase,
  withToolFrame,
  withTranscriptFrame,
  type TranscriptState,
  type VoiceStatus,
} from "./voiceState";

export interface VoiceSession extends TranscriptState {
  status: VoiceStatus | null;
  micError: MicError | null;
  toggle(): void;
  stop(): void;
  dismissMicError(): void;
}

type StartResult = "already-running" | "already-starting" | "started" | "failed";

export function useVoiceSession(createEngine: () => VoiceAudio = createVoiceAudio): VoiceSession {
  const [status, setStatus] = useState<VoiceStatus | null>(null);
  const [micError, setMicError] = useState<MicError | null>(null);
  const [transcript, setTranscript] = useState<TranscriptState>(EMPTY_TRANSCRIPT);
  const statusRef = useRef<VoiceStatus | null>(null);
  const engineRef = useRef<VoiceAudio | null>(null);
  const flags = useRef({ wanted: false, running: false, starting: false });

  const engine = () => (engineRef.current ??= createEngine());

  const startEngine = useCallback(async (): Promise<StartResult> => {
    const own = flags.current;
    if (own.running) return "already-running";
    if (own.starting) return "already-starting";
    own.starting = true;
    setMicError(null);
    try {
      await engine().start();
      own.running = true;
      return "started";
    } catch (error) {
      setMicError(
        error instanceof VoiceAudioError
          ? { kind: error.kind, detail: error.message }
          : { kind: "unsupported", detail: t("voice:engine.unknownFailure") },
      );
      return "failed";
    } finally {
      own.starting = false;
    }
  }, []);

  const stopEngine = useCallback(() => {
    flags.current = { wanted: false, running: false, starting: false };
    void engineRef.current?.stop();
  }, []);

  const followStatus = useCallback(
    (next: VoiceStatus) => {
      if (next.kind === "connecting") setTranscript(EMPTY_TRANSCRIPT);
      statusRef.current = next;
      setStatus(next);
      const action = engineAction(next.kind, flags.current.wanted);
      if (action === "stop") stopEngine();
      if (action !== "start") return;
      flags.current.wanted = true;
      void startEngine().then((result) => {
        if (result === "started" && !flags.current.wanted) stopEngine();
        else if (result === "failed" && flags.current.wanted) {
          logFailure(invoke("voice_stop_session"), "stop voice session after mic failure");
        }
      });
    },
    [startEngine, stopEngine],
  );

  useEffect(() => {
    const audio = engine();
    let heardEvent = false;
    const stops = [
      subscribeCrossWindow("zintra://voice-capture-status", (next) => {
        heardEvent = true;
        followStatus(next);
      }),
      subscribeCrossWindow("zintra://voice-transcript", (frame) => setTranscript((state) => withTranscriptFrame(state, frame))),
      subscribeCrossWindow("zintra://voice-tool", (tool) => setTranscript((state) => withToolFrame(state, tool))),
      subscribeCrossWindow("zintra://voice-audio", ({ itemId, data }) => audio.push(itemId, data)),
      subscribeCrossWindow("zintra://voice-flush", ({ itemId }) => {
        void audio.flush(itemId).then((playedMs) => {
          logFailure(invoke("voice_report_played", { itemId, playedMs: Math.max(0, Math.round(playedMs)) }), "report voice played");
        });
      }),
      audio.onChunk((data) => logFailure(invoke("voice_push_audio", { data }), "push voice audio")),
      audio.onIdle(() => logFailure(invoke("voice_report_idle"), "report voice idle")),
    ];
    // A page that loads while a session is under way has missed the events that
    // start the microphone: the primed status drives the engine as an event would.
    invoke("voice_get_status").then(
      (primed) => {
        if (heardEvent || !primed) return;
        const next: VoiceStatus = { kind: primed.phase, message: primed.message };
        if (primed.detail) next.detail = primed.detail;
        followStatus(next);
      },
      (error) => console.warn("[zintra] prime voice status failed:", error),
    );
    return () => {
      stops.forEach((stop) => stop());
      stopEngine();
    };
  }, [followStatus, stopEngine]);

  const stop = useCallback(() => {
    stopEngine();
    logFailure(invoke("voice_stop_session"), "stop voice session");
  }, [stopEngine]);

  const toggle = useCallback(() => {
    const current = statusRef.current;
    if (current && isActivePhase(current.kind)) {
      stop();
      return;
    }
    void startEngine().then((result) => {
      if (result === "failed" || result === "already-starting") return;
      invoke("voice_start_session").catch((error) => {
        console.warn("[zintra] start voice session failed:", error);
        stopEngine();
      });
    });
  }, [startEngine, stop, stopEngine]);

  const dismissMicError = useCallback(() => setMicError(null), []);

  return { ...transcript, status, micError, toggle, stop, dismissMicError };
}
