// The rules of a voice session that need no audio: the phases, how transcript
// and tool frames build the turn shown, and the texts the overlay derives.
import { t } from "../appearance/i18n";
import { visibleReplyText } from "../assistant/cards/cardTags";
import { normalizeToolName } from "../assistant/engine/turnRunner";
import type { VoiceCaptureStatusEvent } from "../bridge/eventTable";
import type { MicError } from "./audioEngine";
import { nativeStatusText } from "./nativeStatusText";

export type VoicePhase = VoiceCaptureStatusEvent["kind"];
export type VoiceStatus = VoiceCaptureStatusEvent;
export type ToolStatus = "running" | "done" | "error";

export const isActivePhase = (kind: VoicePhase) =>
  kind === "connecting" || kind === "listening" || kind === "thinking" || kind === "speaking";

export interface TranscriptText {
  text: string;
  final: boolean;
}

export interface TranscriptState {
  user: TranscriptText;
  assistant: TranscriptText;
  tools: { name: string; status: ToolStatus }[];
}

const EMPTY_TEXT: TranscriptText = { text: "", final: false };
export const EMPTY_TRANSCRIPT: TranscriptState = { user: EMPTY_TEXT, assistant: EMPTY_TEXT, tools: [] };

function nextText(current: TranscriptText, frame: { text: string; final: boolean }): TranscriptText {
  if (frame.final) return { text: frame.text, final: true };
  if (current.final) return { text: frame.text, final: false };
  return { text: current.text + frame.text, final: false };
}

export function withTranscriptFrame(
  state: TranscriptState,
  frame: { role: "user" | "assistant"; text: string; final: boolean },
): TranscriptState {
  if (frame.role === "assistant") return { ...state, assistant: nextText(state.assistant, frame) };
  // The user speaking after a finished utterance starts a new turn.
  const base = state.user.final ? { ...state, assistant: EMPTY_TEXT, tools: [] } : state;
  return { ...base, user: nextText(state.user, frame) };
}

export function withToolFrame(state: TranscriptState, tool: { name: string; status: ToolStatus }): TranscriptState {
  const known = state.tools.find((entry) => entry.name === tool.name);
  if (!known) return { ...state, tools: [...state.tools, { name: tool.name, status: tool.status }] };
  if (known.status === tool.status) return state;
  return { ...state, tools: state.tools.map((entry) => (entry.name === tool.name ? { name: tool.name, status: tool.status } : entry)) };
}

/** What the engine should do for a status: start when it turned active, stop when it left. */
export function engineAction(kind: VoicePhase, wanted: boolean): "start" | "stop" | null {
  const active = isActivePhase(kind);
  if (active === wanted) return null;
  return active ? "start" : "stop";
}

const TOOL_PHRASES: [string, string[]][] = [
  ["checkingTasks", ["tasks.search", "tasks.list"]],
  ["creatingTask", ["tasks.create"]],
  ["updatingTask", ["tasks.update"]],
  ["completingTask", ["tasks.complete"]],
  ["deletingTask", ["tasks.delete"]],
  ["settingDeadline", ["tasks.set_deadline"]],
  ["checkingCalendar", ["tasks.schedule", "tasks.find_schedule_slot"]],
  ["reorganizingCalendar", ["tasks.reschedule", "tasks.optimize_schedule"]],
  ["searchingNotes", ["notes.search", "notes.list"]],
  ["readingNotes", ["notes.extract", "notes.get"]],
  ["writingNote", ["notes.create"]],
  ["updatingNote", ["notes.append", "notes.edit"]],
  [
    "checkingFinances",
    ["finance.overview", "finance.subscriptions_list", "finance.subscriptions_search", "finance.bills_list", "finance.goals_list"],
  ],
  [
    "updatingFinances",
    [
      "finance.subscription_add",
      "finance.subscription_update",
      "finance.subscription_delete",
      "finance.bill_add",
      "finance.bill_delete",
      "finance.goal_add",
      "finance.goal_update",
      "finance.goal_delete",
    ],
  ],
];

export function toolPhrase(name: string): string {
  const normalized = normalizeToolName(name);
  const key = TOOL_PHRASES.find(([, names]) => names.includes(normalized))?.[0] ?? "checkingWorkspace";
  return t(`voice:tool.${key}`);
}

/** "Zintra is checking your tasks..." becomes "Checking your tasks". */
export function toolChipLabel(name: string): string {
  const phrase = toolPhrase(name)
    .replace(/^Zintra is /, "")
    .replace(/\.+$/, "")
    .replace(/…$/, "");
  return phrase.charAt(0).toUpperCase() + phrase.slice(1);
}

export const statusLabel = (kind: VoicePhase) => t(`voice:status.${kind}.label`);
export const statusMessage = (status: VoiceStatus) =>
  status.message ? nativeStatusText(status.message) : t(`voice:status.${status.kind}.message`);

export interface ErrorCard {
  title: string;
  text: string;
  detail?: string;
  retry: boolean;
}

export function statusErrorCard(status: VoiceStatus): ErrorCard | null {
  if (status.kind !== "error") return null;
  const title = t("voice:card.title");
  switch (status.code) {
    case "tooManyRequests":
      return { title, text: t("voice:card.busy"), retry: false };
    case "sessionExpired":
      return { title, text: t("voice:card.expired"), retry: true };
    case "upstreamError":
    case "connectionError":
      return { title, text: t("voice:card.unavailable"), detail: status.detail, retry: true };
    default:
      return { title, text: status.message ? nativeStatusText(status.message) : t("voice:card.stopped"), retry: true };
  }
}

export function micErrorCard(error: MicError): ErrorCard {
  const title = t("voice:card.title");
  if (error.kind === "permissionDenied")
    return { title, text: t("voice:card.micDenied"), detail: t("voice:card.micDeniedHint"), retry: true };
  if (error.kind === "deviceNotFound")
    return { title, text: t("voice:card.micMissing"), detail: t("voice:card.micMissingHint"), retry: true };
  return { title, text: t("voice:card.unsupported"), detail: error.detail, retry: true };
}

/** The assistant's words as spoken: no reply cards, no half-written tag, one line. */
export function spokenReplyText(text: string): string {
  return visibleReplyText(text).replace(/\s+/g, " ").trim();
}
