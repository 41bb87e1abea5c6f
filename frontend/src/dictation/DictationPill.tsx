// The dictation's pill in the quick window: it owns the microphone while the native
// side records, shows the level, and says how the dictation ended. Alone, it fills
// the window the native side placed for it; over the prompt or the voice chat, it sits
// at their foot until it is done.
import { useEffect, useRef, useState } from "react";
import { t } from "../appearance/i18n";
import { invoke, listen, logFailure } from "../bridge/commands";
import type { DictationStateEvent } from "../bridge/eventTable";
import { barTargets, createRecorder, easeBar, METER_BARS, MIN_BAR_LEVEL, type Recorder } from "./recording";
import "./dictation.css";

const HIDE_AFTER_MS = { idle: 900, error: 3600 } as const;

export function DictationPill({ alone }: { alone: boolean }) {
  const [state, setState] = useState<DictationStateEvent>({ phase: "idle", locked: false });
  const [listenFailed, setListenFailed] = useState(false);
  // The end shown long enough: the window it had alone is hidden, and over the prompt
  // it goes away, until the next dictation.
  const [dismissed, setDismissed] = useState(false);
  const [bars, setBars] = useState<number[] | null>(null);
  const recording = useRef(false);
  const recorder = useRef<Recorder | null>(null);

  useEffect(() => {
    const own = createRecorder(
      () => recording.current,
      (bands) =>
        setBars((current) => (bands ? barTargets(bands).map((target, i) => easeBar(current?.[i] ?? MIN_BAR_LEVEL, target)) : null)),
    );
    recorder.current = own;
    let live = true;
    let heardEvent = false;
    const follow = (next: DictationStateEvent) => {
      setState(next);
      setDismissed(false);
      recording.current = next.phase === "recording";
      if (next.phase === "recording") void own.start();
      else own.stop(next.phase === "transcribing");
    };
    const stop = listen("zintra://dictation-state", (next) => {
      if (!live) return;
      heardEvent = true;
      follow(next);
    });
    // A page that loads while the key is already held has missed "recording": the
    // runtime's current phase starts the microphone as the event would have.
    invoke("dictation_get_status").then(
      (status) => {
        if (live && !heardEvent && status?.phase === "recording") follow({ phase: "recording", locked: false });
      },
      (error) => console.warn("[zintra] read dictation phase failed:", error),
    );
    stop.catch((error) => {
      console.warn("listen dictation state", error);
      if (live) setListenFailed(true);
    });
    return () => {
      live = false;
      void stop.then(
        (unlisten) => unlisten(),
        () => {},
      );
      own.release();
    };
  }, []);

  useEffect(() => {
    const after = state.phase === "idle" || state.phase === "error" ? HIDE_AFTER_MS[state.phase] : null;
    if (after === null) return;
    const timer = window.setTimeout(() => {
      setDismissed(true);
      logFailure(invoke("dictation_hide"), "dictation hide");
    }, after);
    return () => window.clearTimeout(timer);
  }, [state]);

  // Over the prompt, Escape is the prompt's.
  useEffect(() => {
    if (!alone) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      logFailure(invoke("dictation_cancel", { message: null }), "dictation cancel");
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [alone]);

  const failed = listenFailed || state.phase === "error";
  const pill = dismissed ? null : pillOf(state, failed, listenFailed, bars);
  if (!alone && !pill) return null;
  return (
    <div className={alone ? "dictation-root" : "dictation-root dictation-root--over"} data-testid="dictation-pill">
      {pill}
    </div>
  );
}

function pillOf(state: DictationStateEvent, failed: boolean, listenFailed: boolean, bars: number[] | null) {
  if (failed)
    return (
      <div className="dictation-pill dictation-pill--error" data-testid="dictation-error">
        <span className="dictation-mark">✕</span>
        <span>{listenFailed ? t("common:dictation.listenFailed") : state.message || t("common:dictation.failed")}</span>
      </div>
    );
  if (state.phase === "recording")
    return (
      <div className="dictation-pill" data-testid="dictation-recording">
        {state.locked && (
          <span className="dictation-lock" title={t("common:dictation.lockedOn")} aria-label={t("common:dictation.lockedOn")}>
            ●
          </span>
        )}
        <div
          className={bars ? "dictation-meter" : "dictation-meter is-idle"}
          role="img"
          aria-label={t("common:dictationmeter.microphoneLevel")}
        >
          {Array.from({ length: METER_BARS }, (_, i) => (
            <span key={i} className="dictation-meter__bar" style={{ transform: `scaleY(${bars?.[i] ?? MIN_BAR_LEVEL})` }} />
          ))}
        </div>
      </div>
    );
  if (state.phase === "transcribing")
    return (
      <div className="dictation-pill" data-testid="dictation-transcribing">
        <span className="dictation-spinner" role="status" aria-label={t("common:dictation.transcribing")} />
      </div>
    );
  if (state.phase === "idle" && state.text)
    return (
      <div className="dictation-pill" data-testid="dictation-done">
        <span className="dictation-mark">✓</span>
      </div>
    );
  return null;
}
