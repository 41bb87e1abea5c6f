import { invoke } from "../../bridge/commands";
import { createChangeChannel, CHANNELS } from "../../bridge/changeChannel";
import { t } from "../../appearance/i18n";
import { stripReferenceLines } from "../references/referenceLines";
import type { ChatMessage, ReasoningStep, TurnSegment } from "./turnTypes";

export interface Conversation {
  id: string;
  title: string;
  createdAt: number;
  updatedAt: number;
  messages: ChatMessage[];
  pinned?: boolean;
}

export const activeConversationChannel = createChangeChannel<{ id: string | null }>(CHANNELS.activeConversation);

const ENGLISH_NEW_CHAT = "New chat";

export function newChatTitle(): string {
  return t("common:conversations.newChat");
}

export function isUntitled(conversation: Conversation): boolean {
  return conversation.title === ENGLISH_NEW_CHAT || conversation.title === newChatTitle();
}

function randomBase36(length: number): string {
  return Array.from({ length }, () => Math.floor(Math.random() * 36).toString(36)).join("");
}

export function newConversation(now = Date.now()): Conversation {
  return { id: `c-${now}-${randomBase36(6)}`, title: newChatTitle(), createdAt: now, updatedAt: now, messages: [] };
}

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();

export function deriveTitle(messages: ChatMessage[]): string {
  const first = messages.find((m) => m.role === "user" && (m.text.trim() !== "" || (m.attachments?.length ?? 0) > 0));
  if (!first) return newChatTitle();
  const text = collapse(stripReferenceLines(first.text));
  if (text !== "") return text.length > 40 ? `${text.slice(0, 40).trimEnd()}…` : text;
  const reference = first.references?.[0] as { label?: unknown } | undefined;
  return first.attachments?.[0]?.name ?? (typeof reference?.label === "string" ? reference.label : newChatTitle());
}

export function sortConversations(list: Conversation[]): Conversation[] {
  return [...list].sort((a, b) => b.updatedAt - a.updatedAt);
}

const num = (value: unknown, fallback = 0) => (typeof value === "number" && Number.isFinite(value) ? value : fallback);
const str = (value: unknown) => (typeof value === "string" ? value : "");

function normalizeSteps(value: unknown): ReasoningStep[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((raw) => {
    if (!raw || typeof raw !== "object") return [];
    const step = raw as Record<string, unknown>;
    const read: ReasoningStep = { text: str(step.text) };
    if (typeof step.tool === "string") read.tool = step.tool;
    if (typeof step.args === "string") read.args = step.args;
    if (typeof step.output === "string") read.output = step.output;
    if (typeof step.at === "number") read.at = step.at;
    return [read];
  });
}

function normalizeSegments(value: unknown): TurnSegment[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((raw): TurnSegment[] => {
    const segment = raw as Record<string, unknown> | null;
    if (segment?.kind === "text") return [{ kind: "text", text: str(segment.text) }];
    if (segment?.kind === "reasoning") {
      const read: TurnSegment = { kind: "reasoning", steps: normalizeSteps(segment.steps) };
      if (typeof segment.durationMs === "number") read.durationMs = segment.durationMs;
      return [read];
    }
    return [];
  });
}

function normalizeMessage(raw: unknown): ChatMessage | null {
  if (!raw || typeof raw !== "object") return null;
  const message = raw as Record<string, unknown>;
  const read: ChatMessage = { id: str(message.id), role: message.role === "user" ? "user" : "zintra", text: str(message.text) };
  if (Array.isArray(message.references) && message.references.length > 0) read.references = message.references;
  if (Array.isArray(message.attachments) && message.attachments.length > 0)
    read.attachments = message.attachments as ChatMessage["attachments"];
  if (Array.isArray(message.tools) && message.tools.length > 0)
    read.tools = message.tools.filter((x): x is string => typeof x === "string");
  const segments = normalizeSegments(message.segments);
  if (segments.length > 0) read.segments = segments;
  const reasoning = normalizeSteps(message.reasoning);
  if (reasoning.length > 0) read.reasoning = reasoning;
  return read;
}

export function normalizeConversation(raw: unknown): Conversation | null {
  if (!raw || typeof raw !== "object") return null;
  const record = raw as Record<string, unknown>;
  if (typeof record.id !== "string" || record.id === "") return null;
  const createdAt = num(record.createdAt);
  return {
    id: record.id,
    title: str(record.title) || newChatTitle(),
    createdAt,
    updatedAt: num(record.updatedAt, createdAt),
    messages: Array.isArray(record.messages) ? record.messages.map(normalizeMessage).filter((m): m is ChatMessage => m !== null) : [],
    pinned: record.pinned === true,
  };
}

export async function listConversations(): Promise<Conversation[]> {
  const listed = await invoke("conversations_list");
  return sortConversations(listed.map(normalizeConversation).filter((c): c is Conversation => c !== null));
}

/** Only what the stored form keeps crosses to the native side. */
function storedMessage(message: ChatMessage): Record<string, unknown> {
  const stored: Record<string, unknown> = { id: message.id, role: message.role, text: message.text };
  if (message.tools) stored.tools = message.tools;
  if (message.segments)
    stored.segments = message.segments.map((segment) =>
      segment.kind === "text" ? segment : { kind: "reasoning", steps: segment.steps.map(({ text, tool, args }) => ({ text, tool, args })) },
    );
  if (message.reasoning) stored.reasoning = message.reasoning.map(({ text, tool, args }) => ({ text, tool, args }));
  if (message.attachments) stored.attachments = message.attachments;
  return stored;
}

export function saveConversation(conversation: Conversation): Promise<unknown> {
  const stored = { ...conversation, pinned: conversation.pinned ?? false, messages: conversation.messages.map(storedMessage) };
  return invoke("conversation_save", { conversation: stored });
}

export const deleteConversation = (id: string): Promise<unknown> => invoke("conversation_delete", { id });

/** Of two copies of one conversation with equal stamps, the one with more messages is the later. */
export const moreMessages = (a: Conversation, b: Conversation): number => a.messages.length - b.messages.length;
