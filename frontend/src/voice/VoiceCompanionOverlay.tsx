// The voice overlay of the quick window: Zintra's face, the live transcript,
// the tools at work, the reply, and what to do when something went wrong.
import { useEffect, useRef, useState } from "react";
import { t } from "../appearance/i18n";
import { invoke, logFailure } from "../bridge/commands";
import { HIT_REGION, useHitRegions } from "./useHitRegions";
import type { VoiceSession } from "./useVoiceSession";
import { VoiceCharacter, type CharacterState } from "./VoiceCharacter";
import {
  isActivePhase,
  micErrorCard,
  spokenReplyText,
  statusErrorCard,
  statusLabel,
  statusMessage,
  toolChipLabel,
  type ErrorCard,
  type VoicePhase,
  type VoiceStatus,
} from "./voiceState";
import "./voice.css";

const BAR_HEIGHTS = [8, 16, 24, 12, 20, 28, 14, 22, 10, 18, 8, 13];
const barOpacity = (index: number) => (index < 7 ? 1 : Math.max(0.32, 1 - 0.14 * (index - 6)));
const TOOL_MARKS = { running: "…", done: "✓", error: "!" } as const;

function characterState(status: VoiceStatus, micFailed: boolean): CharacterState {
  if (micFailed) return "error";
  const byPhase: Record<VoicePhase, CharacterState> = {
    listening: "listening",
    connecting: "thinking",
    thinking: "thinking",
    speaking: "speaking",
    error: "error",
    idle: "resting",
  };
  return byPhase[status.kind];
}

interface CardProps {
  card: ErrorCard;
  retryLabel: string;
  onRetry(): void;
  onDismiss(): void;
  testId: string;
}

function Card({ card, retryLabel, onRetry, onDismiss, testId }: CardProps) {
  return (
    <div className="voice-card" role="alert" data-testid={testId} {...HIT_REGION}>
      <strong className="voice-card-title">{card.title}</strong>
      <p className="voice-card-text">{card.text}</p>
      {card.detail && <p className="voice-card-detail">{card.detail}</p>}
      <div className="voice-card-actions">
        <button type="button" className="button button--ghost" onClick={onDismiss}>
          {t("voice:card.dismiss")}
        </button>
        {card.retry && (
          <button type="button" className="button button--primary" onClick={onRetry}>
            {retryLabel}
          </button>
        )}
      </div>
    </div>
  );
}

function LivePanel({ session, status }: { session: VoiceSession; status: VoiceStatus }) {
  const listening = status.kind === "listening";
  const heard = session.user.text.trim();
  return (
    <div className="voice-live" data-testid="voice-live" {...HIT_REGION}>
      <div className={`voice-bars${listening ? " is-listening" : ""}`} aria-label={t("voice:live.level")} role="img">
        {BAR_HEIGHTS.map((height, index) => (
          <span key={index} style={{ height, opacity: barOpacity(index), animationDelay: `${index * 90}ms` }} />
        ))}
      </div>
      <p className="voice-heard" data-testid="voice-heard">
        {heard ? `“${heard}”` : statusMessage(status)}
        {listening && !session.user.final && <span className="voice-caret" aria-hidden="true" />}
      </p>
      <p className="voice-status-line">
        <strong>{statusLabel(status.kind)}</strong> {statusMessage(status)}
      </p>
      <button type="button" className="button button--ghost voice-end" onClick={session.stop}>
        {t("voice:live.end")}
      </button>
    </div>
  );
}

export function VoiceCompanionOverlay({ session }: { session: VoiceSession }) {
  const root = useRef<HTMLDivElement>(null);
  useHitRegions(root);
  const status: VoiceStatus = session.status ?? { kind: "connecting", message: "" };
  const [dismissed, setDismissed] = useState<VoiceStatus | null>(null);
  useEffect(() => setDismissed(null), [session.status]);
  const active = isActivePhase(status.kind);
  const micCard = session.micError ? micErrorCard(session.micError) : null;
  const statusCard = micCard || dismissed === session.status ? null : statusErrorCard(status);
  const reply = spokenReplyText(session.assistant.text);
  const label = statusLabel(status.kind);
  const spoken = (micCard ?? statusCard)?.title ?? (reply || statusMessage(status));
  const onCharacter = () => (active ? session.stop() : logFailure(invoke("quick_hide"), "hide quick prompt"));
  return (
    <div className="voice-overlay" ref={root} data-testid="voice-overlay" data-phase={status.kind}>
      {micCard && (
        <Card
          card={micCard}
          retryLabel={t("voice:card.tryAgain")}
          onRetry={session.toggle}
          onDismiss={session.dismissMicError}
          testId="voice-mic-error"
        />
      )}
      {statusCard && (
        <Card
          card={statusCard}
          retryLabel={t("voice:card.startAgain")}
          onRetry={session.toggle}
          onDismiss={() => setDismissed(session.status)}
          testId="voice-status-error"
        />
      )}
      {active && (status.kind === "listening" || session.user.text !== "") && <LivePanel session={session} status={status} />}
      {active && session.tools.length > 0 && (
        <ul className="voice-tools" {...HIT_REGION}>
          {session.tools.map((tool) => (
            <li key={tool.name} className={`voice-tool voice-tool--${tool.status}`} data-testid="voice-tool">
              <span aria-label={t(`voice:tool.${tool.status}`)}>{TOOL_MARKS[tool.status]}</span> {toolChipLabel(tool.name)}
            </li>
          ))}
        </ul>
      )}
      {active && reply && (
        <p className="voice-reply" data-testid="voice-reply" {...HIT_REGION}>
          {reply}
        </p>
      )}
      <button
        type="button"
        className="voice-character-button"
        data-testid="voice-character-button"
        aria-label={t("voice:character.label", {
          label,
          action: active ? t("voice:character.endSession") : t("voice:character.dismiss"),
        })}
        onClick={onCharacter}
        {...HIT_REGION}
      >
        <VoiceCharacter state={characterState(status, micCard !== null)} />
      </button>
      <div className="voice-announce" aria-live="polite">
        {`${label}: ${spoken}`}
      </div>
    </div>
  );
}
