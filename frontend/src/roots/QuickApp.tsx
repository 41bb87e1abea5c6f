// The quick-prompt window: a compact chat with to-dos and a scratchpad over
// any application, or, in voice mode, only the voice overlay, or, in dictation mode,
// only the dictation's pill (which is drawn over the other two when they are shown).
import { useCallback, useEffect, useRef, useState } from "react";
import { applyStoredLook } from "../appearance/theme";
import { useChat } from "../assistant/engine/useChat";
import { invoke, logFailure } from "../bridge/commands";
import { onPageRequest } from "../frame/navigation";
import { subscribeCrossWindow } from "../bridge/subscription";
import { DictationPill } from "../dictation/DictationPill";
import { preloadMessageList, QuickChatView } from "../quick/QuickChatView";
import { QuickNotesView } from "../quick/QuickNotesView";
import { QuickTodosView } from "../quick/QuickTodosView";
import { quickExpandedCell } from "../quick/quickExpanded";
import "../quick/quick.css";
import "../assistant/views/companion.css";
import { useVoiceSession } from "../voice/useVoiceSession";
import { VoiceCompanionOverlay } from "../voice/VoiceCompanionOverlay";
import { isActivePhase } from "../voice/voiceState";
import { useLookFromOtherWindows } from "./useLookFromOtherWindows";

type Mode = "prompt" | "voice" | "dictation";
type View = "chat" | "todos" | "notes";

const VOICE_IDLE_HIDE_MS = 1_400;
// The prompt's least height: a window shown smaller holds the dictation's pill.
const PROMPT_MIN_SIDE = 180;

function hide(followUp?: () => void): void {
  invoke("quick_hide")
    .catch((error) => console.warn("[zintra] hide quick prompt failed:", error))
    .finally(() => followUp?.());
}

/** Focuses the element once the shown window has drawn; the returned function drops a focus still waiting. */
function focusAfterDrawing(element: () => HTMLElement | null): () => void {
  let frame = requestAnimationFrame(() => {
    frame = requestAnimationFrame(() => element()?.focus());
  });
  return () => cancelAnimationFrame(frame);
}

export default function QuickApp() {
  useLookFromOtherWindows();
  const [mode, setMode] = useState<Mode>("prompt");
  const [view, setView] = useState<View>("chat");
  const [input, setInput] = useState("");
  const [shownCount, setShownCount] = useState(0);
  const [everShown, setEverShown] = useState(() => document.visibilityState === "visible");
  const inputRef = useRef<HTMLTextAreaElement>(null);
  const chat = useChat();
  const voice = useVoiceSession();
  const voiceActive = voice.status !== null && isActivePhase(voice.status.kind);
  const hasMessages = chat.messages.length > 0;
  useEffect(() => {
    if (hasMessages) preloadMessageList();
  }, [hasMessages]);

  // A window shown before its page listened has missed the show's event: until an event
  // has been heard, a visible window of the prompt's size counts as shown, and as shown
  // for voice when a voice session is under way.
  const heardShown = useRef(false);
  useEffect(() => {
    if (document.visibilityState === "visible") quickExpandedCell.write(true);
  }, []);
  useEffect(() => {
    if (!heardShown.current && voiceActive) setMode("voice");
  }, [voiceActive]);

  useEffect(() => {
    const stops = [
      subscribeCrossWindow("zintra://quick-shown", ({ mode: shownMode }) => {
        heardShown.current = true;
        // The pill alone draws none of the prompt's views.
        if (shownMode === "dictation") {
          setMode("dictation");
          return;
        }
        setEverShown(true);
        applyStoredLook();
        setInput("");
        quickExpandedCell.write(true);
        if (shownMode === "voice") {
          setMode("voice");
          return;
        }
        setMode("prompt");
        setView("chat");
        setShownCount((count) => count + 1);
      }),
      subscribeCrossWindow("zintra://quick-hidden", () => {
        setInput("");
        quickExpandedCell.write(false);
        setMode("prompt");
        setView("chat");
      }),
      onPageRequest(() => hide(() => logFailure(invoke("focus_main"), "focus main"))),
    ];
    const onVisibility = () => {
      if (document.visibilityState === "hidden") quickExpandedCell.write(false);
      else if (!heardShown.current && window.innerHeight >= PROMPT_MIN_SIDE) setEverShown(true);
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      stops.forEach((stop) => stop());
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || mode === "dictation") return;
      event.preventDefault();
      if (mode === "voice" && voiceActive) voice.stop();
      else hide();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [mode, voiceActive, voice.stop]);

  useEffect(() => {
    if (mode === "prompt" && view !== "notes") inputRef.current?.focus();
  }, [mode, view]);

  // A view opened before the shown window has drawn keeps its own focus.
  useEffect(() => {
    if (shownCount === 0 || mode !== "prompt" || view !== "chat") return;
    return focusAfterDrawing(() => inputRef.current);
  }, [shownCount, mode, view]);

  // A microphone that could not be opened ends the session at once: its card stays
  // until the user has read and dismissed it.
  const micFailed = voice.micError !== null;
  useEffect(() => {
    if (mode !== "voice" || voice.status?.kind !== "idle" || micFailed) return;
    const timer = window.setTimeout(() => hide(), VOICE_IDLE_HIDE_MS);
    return () => window.clearTimeout(timer);
  }, [mode, voice.status, micFailed]);

  const toChat = useCallback(() => setView("chat"), []);
  const shared = { input, inputRef, setInput, onHide: () => hide() };

  // The page loads hidden at start-up, for voice: the prompt's views are drawn from the
  // window's first show on, and a page never shown holds none of them.
  return (
    <div className="overlay-root quick-app" data-testid="root-QuickApp" data-mode={mode} data-view={view}>
      {mode === "dictation" ? null : mode === "voice" ? (
        <VoiceCompanionOverlay session={voice} />
      ) : !everShown ? null : view === "todos" ? (
        <QuickTodosView {...shared} onBack={toChat} />
      ) : view === "notes" ? (
        <QuickNotesView {...shared} onBack={toChat} />
      ) : (
        <QuickChatView {...shared} chat={chat} shownCount={shownCount} onView={setView} />
      )}
      <DictationPill alone={mode === "dictation"} />
    </div>
  );
}
