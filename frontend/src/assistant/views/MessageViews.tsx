import { useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import { splitReply } from "../cards/cardTags";
import { stripReferenceLines } from "../references/referenceLines";
import type { ChatMessage, ReasoningStep, TurnProgress, TurnSegment } from "../engine/turnTypes";
import { AttachmentTiles } from "./AttachmentTiles";
import { ReplyText, SmoothHeight } from "./ReplyText";
import { durationLabel, summaryLine } from "./stepSummary";
import { useStickToBottom } from "./stickToBottom";
import { useCopied } from "./useCopied";
import { StepRow } from "./StepRow";
import { ProgressView, QuietThinking, ThinkingIndicator } from "./StreamingViews";

/** Blank text dropped and neighbouring reasoning joined, so one summary stands for one stretch of work. */
export function mergeSegments(segments: TurnSegment[]): TurnSegment[] {
  const merged: TurnSegment[] = [];
  for (const segment of segments) {
    if (segment.kind === "text" && segment.text.trim() === "") continue;
    const last = merged.at(-1);
    if (segment.kind === "reasoning" && last?.kind === "reasoning") {
      const duration =
        last.durationMs === undefined && segment.durationMs === undefined ? undefined : (last.durationMs ?? 0) + (segment.durationMs ?? 0);
      merged[merged.length - 1] = {
        kind: "reasoning",
        steps: [...last.steps, ...segment.steps],
        ...(duration === undefined ? {} : { durationMs: duration }),
      };
    } else merged.push(segment);
  }
  return merged;
}

export function copyText(message: ChatMessage): string {
  const texts = message.segments ? message.segments.flatMap((s) => (s.kind === "text" ? [s.text] : [])) : [message.text];
  const prose = texts
    .flatMap((text) => splitReply(text).flatMap((part) => (part.kind === "markdown" ? [part.text.trim()] : [])))
    .join("\n\n")
    .trim();
  return prose || message.text.trim();
}

function StepList({ steps }: { steps: ReasoningStep[] }) {
  return (
    <ol className="chat-steps">
      {steps.map((step, index) => (
        <StepRow key={index} step={step} connect={index < steps.length - 1} />
      ))}
    </ol>
  );
}

function ReasoningSummary({ steps, durationMs }: { steps: ReasoningStep[]; durationMs?: number }) {
  const [open, setOpen] = useState(false);
  if (steps.length === 0) return null;
  const duration = durationLabel(durationMs);
  return (
    <div className="chat-reasoning" data-testid="chat-reasoning">
      <button type="button" className="chat-reasoning__toggle" aria-expanded={open} onClick={() => setOpen(!open)}>
        {summaryLine(steps)}
        {duration && ` · ${duration}`}
        <span className={open ? "chat-chevron is-open" : "chat-chevron"} aria-hidden="true" />
      </button>
      {open && <StepList steps={steps} />}
    </div>
  );
}

function Segments({ segments, interactive }: { segments: TurnSegment[]; interactive: boolean }) {
  return (
    <>
      {mergeSegments(segments).map((segment, index) =>
        segment.kind === "reasoning" ? (
          <ReasoningSummary key={index} steps={segment.steps} durationMs={segment.durationMs} />
        ) : (
          <ReplyText key={index} text={segment.text} interactive={interactive} />
        ),
      )}
    </>
  );
}

function CopyAction({ message }: { message: ChatMessage }) {
  const [copied, copy] = useCopied();
  return (
    <button type="button" className="chat-action" onClick={() => copy(copyText(message))}>
      {copied ? t("chat:actions.copied") : t("chat:actions.copy")}
    </button>
  );
}

type Feedback = "up" | "down" | null;

/** A local mark only: it is neither sent nor stored. */
function FeedbackActions() {
  const [mark, setMark] = useState<Feedback>(null);
  const toggle = (value: "up" | "down") => setMark(mark === value ? null : value);
  return (
    <>
      <button type="button" className="chat-action" aria-pressed={mark === "up"} onClick={() => toggle("up")}>
        {t("chat:actions.good")}
      </button>
      <button type="button" className="chat-action" aria-pressed={mark === "down"} onClick={() => toggle("down")}>
        {t("chat:actions.bad")}
      </button>
    </>
  );
}

export function MessageBubble({ message, showActions, live }: { message: ChatMessage; showActions: boolean; live: boolean }) {
  if (message.role === "user") {
    const text = stripReferenceLines(message.text);
    return (
      <div className="chat-message chat-message--user" data-testid="chat-message-user">
        {(message.references ?? []).map((reference, index) => (
          <span key={index} className="chat-chip">
            {String((reference as { label?: unknown }).label ?? "")}
          </span>
        ))}
        <AttachmentTiles attachments={message.attachments ?? []} />
        {text.trim() !== "" && <div className="chat-bubble">{text}</div>}
      </div>
    );
  }
  return (
    <div
      className={live ? "chat-message chat-message--zintra chat-message--live" : "chat-message chat-message--zintra"}
      data-testid="chat-message-zintra"
    >
      {message.segments && message.segments.length > 0 ? (
        <Segments segments={message.segments} interactive={live} />
      ) : (
        <>
          <ReasoningSummary steps={message.reasoning ?? []} />
          <ReplyText text={message.text} interactive={live} />
        </>
      )}
      {showActions && (
        <div className={live ? "chat-actions chat-actions--pinned" : "chat-actions"}>
          <CopyAction message={message} />
          <FeedbackActions />
        </div>
      )}
    </div>
  );
}

export function StreamingBubble({ text, typing, process }: { text: string; typing: boolean; process: TurnProgress }) {
  const hasProgress = process.steps.length > 0 || process.activeTool !== null;
  const changeKey = `${text.length}:${process.segments.length}:${process.steps.length}:${process.activeText ?? ""}`;
  return (
    <div className="chat-message chat-message--zintra chat-message--streaming" data-testid="chat-streaming">
      <Segments segments={process.segments} interactive={false} />
      {hasProgress && <ProgressView process={process} />}
      {text !== "" && (
        <SmoothHeight className="chat-streaming-text">
          <ReplyText text={text} streaming />
        </SmoothHeight>
      )}
      {typing && !hasProgress && (text === "" ? <ThinkingIndicator /> : <QuietThinking changeKey={changeKey} />)}
    </div>
  );
}

const BOTTOM_THRESHOLD = 48;

export function MessageList({
  messages,
  typing,
  streamingReply,
  process,
  bottomThreshold = BOTTOM_THRESHOLD,
  keepDistanceFromBottom = false,
}: {
  messages: ChatMessage[];
  typing: boolean;
  streamingReply: string;
  process: TurnProgress;
  /** How close to the end (px) the list must be to keep following new text. */
  bottomThreshold?: number;
  /** Once scrolled up, the list keeps its distance from the end as new text arrives. */
  keepDistanceFromBottom?: boolean;
}) {
  const scroller = useRef<HTMLDivElement>(null);
  const content = useRef<HTMLDivElement>(null);
  useStickToBottom(scroller, content, bottomThreshold, [messages.length, streamingReply, process, typing], keepDistanceFromBottom);
  const busy = typing || streamingReply !== "";
  const lastAssistant = busy ? -1 : messages.map((m) => m.role).lastIndexOf("zintra");
  return (
    <div className="chat-list" ref={scroller} data-testid="chat-list">
      <div className="chat-list__content" ref={content}>
        {messages.map((message, index) => {
          const next = messages[index + 1];
          const showActions = message.role === "zintra" && next?.role !== "zintra" && !(busy && index === messages.length - 1);
          return <MessageBubble key={message.id || index} message={message} showActions={showActions} live={index === lastAssistant} />;
        })}
        {busy && <StreamingBubble text={streamingReply} typing={typing} process={process} />}
      </div>
    </div>
  );
}
