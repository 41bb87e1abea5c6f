// The reply in flight: the work in progress with its steps, the typed-out text,
// and a thinking line while nothing else moves.
import { useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import type { ReasoningStep, TurnProgress } from "../engine/turnTypes";
import { durationLabel } from "./stepSummary";
import { StepRow } from "./StepRow";

const PHRASES = ["thinking", "working", "considering", "reasoning", "piecing", "following"] as const;
const PHRASE_MS = 2600;
const QUIET_MS = 350;

/** Re-renders every second while mounted; the time since `since`, labelled like a duration. */
function useElapsed(since: number | null): string | null {
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);
  return since === null ? null : durationLabel(Math.max(0, now - since));
}

export function ThinkingIndicator() {
  const [startedAt] = useState(Date.now);
  const [phrase, setPhrase] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => setPhrase((index) => (index + 1) % PHRASES.length), PHRASE_MS);
    return () => clearInterval(timer);
  }, []);
  const elapsed = useElapsed(startedAt);
  return (
    <div className="chat-thinking" data-testid="chat-thinking" aria-live="polite">
      <span className="chat-progress__dot" aria-hidden="true" />
      {t(`chat:phrases.${PHRASES[phrase]}`)}…{elapsed && ` · ${elapsed}`}
    </div>
  );
}

/** The thinking line, once nothing has changed for a moment. */
export function QuietThinking({ changeKey }: { changeKey: string }) {
  const [quiet, setQuiet] = useState(false);
  useEffect(() => {
    setQuiet(false);
    const timer = setTimeout(() => setQuiet(true), QUIET_MS);
    return () => clearTimeout(timer);
  }, [changeKey]);
  return quiet ? <ThinkingIndicator /> : null;
}

export function ProgressView({ process }: { process: TurnProgress }) {
  const [open, setOpen] = useState(true);
  const { steps, activeText } = process;
  const committed: ReasoningStep[] = activeText !== null ? steps.slice(0, -1) : steps;
  const active = activeText !== null ? steps.at(-1) : undefined;
  const summary = activeText ?? t("chat:thinking");
  const elapsed = useElapsed(steps.find((step) => step.at !== undefined)?.at ?? null);
  return (
    <div className="chat-progress" data-testid="chat-progress" data-waiting={activeText === null}>
      <button type="button" className="chat-reasoning__toggle chat-progress__head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span className="chat-progress__dot" aria-hidden="true" />
        <span className="chat-progress__summary">{summary}</span>
        {elapsed && <span> · {elapsed}</span>}
        <span className={open ? "chat-chevron is-open" : "chat-chevron"} aria-hidden="true" />
      </button>
      {open && (
        <ol className="chat-steps">
          {committed.map((step, index) => (
            <StepRow key={index} step={step} connect />
          ))}
          {active ? (
            <StepRow step={{ ...active, text: activeText! }} connect={false} active />
          ) : (
            <StepRow step={{ text: summary }} connect={false} active />
          )}
        </ol>
      )}
    </div>
  );
}
