// What the assistant is writing into notes right now, told by the chat for
// each of its tool calls and shared with every window, so that an open note
// can say that Zintra is editing it.
import { useEffect, useState } from "react";
import { emit, listen } from "../bridge/commands";

export interface NoteActivity {
  noteId: string | null;
  title: string | null;
  at: number;
}

export type ActivityMatch = "this" | "some" | null;

const EVENT = "zintra://note-ai-activity";
export const ACTIVITY_STALE_MS = 90_000;
const REREAD_MS = 5_000;
const NOTE_WRITE_TOOL = /^notes?[._](?:append|edit|table|update|create|write|set|replace|delete)/;

let current: NoteActivity | null = null;
const listeners = new Set<() => void>();
let listening: Promise<unknown> | null = null;

export const isNoteWriteTool = (tool: string) => NOTE_WRITE_TOOL.test(tool);

function firstText(args: Record<string, unknown>, keys: string[]): string | null {
  for (const key of keys) {
    const value = args[key];
    if (typeof value === "string" && value.trim() !== "") return value.trim();
  }
  return null;
}

/** The note a tool call names, by id or title, from its arguments as text or object. */
export function activityTarget(args: unknown): { noteId: string | null; title: string | null } {
  let value = args;
  if (typeof value === "string") {
    try {
      value = JSON.parse(value);
    } catch {
      value = null;
    }
  }
  if (!value || typeof value !== "object" || Array.isArray(value)) return { noteId: null, title: null };
  const record = value as Record<string, unknown>;
  return { noteId: firstText(record, ["id", "noteId", "note_id"]), title: firstText(record, ["title", "note_title", "noteTitle"]) };
}

function readActivity(payload: unknown): NoteActivity | null {
  if (!payload || typeof payload !== "object") return null;
  const raw = payload as Record<string, unknown>;
  if (typeof raw.at !== "number" || !Number.isFinite(raw.at)) return null;
  const text = (value: unknown) => (typeof value === "string" ? value : null);
  return { noteId: text(raw.noteId), title: text(raw.title), at: raw.at };
}

const same = (a: NoteActivity | null, b: NoteActivity | null) =>
  a === b || (!!a && !!b && a.noteId === b.noteId && a.title === b.title && a.at === b.at);

function set(next: NoteActivity | null): void {
  if (same(current, next)) return;
  current = next;
  for (const listener of [...listeners]) listener();
}

/** Once per page; a failed registration is tried again by the next publisher or page. */
function listenAcrossWindows(): void {
  if (listening) return;
  listening = listen(EVENT, (payload) => set(readActivity(payload))).catch(() => {
    listening = null;
  });
}

function publish(next: NoteActivity | null): void {
  listenAcrossWindows();
  set(next);
  emit(EVENT, next).catch(() => {});
}

const isCurrent = (activity: NoteActivity | null, now: number): activity is NoteActivity =>
  !!activity && now - activity.at <= ACTIVITY_STALE_MS;

/** Told of every tool call of the assistant: a note write is shown, anything else ends what was shown. */
export function reportNoteTool(tool: string, args: unknown, at = Date.now()): void {
  if (isNoteWriteTool(tool)) publish({ ...activityTarget(args), at });
  else if (isCurrent(current, at)) publish(null);
}

export function clearNoteActivity(): void {
  if (isCurrent(current, Date.now())) publish(null);
}

export function matchNoteActivity(activity: NoteActivity | null, note: { id: string; title: string }, now = Date.now()): ActivityMatch {
  if (!isCurrent(activity, now)) return null;
  if (activity.noteId) return activity.noteId === note.id ? "this" : null;
  const title = activity.title?.trim().toLowerCase() ?? "";
  return title !== "" && title === note.title.trim().toLowerCase() ? "this" : "some";
}

export const currentNoteActivity = () => current;

const ASSISTANT_RECENT_MS = 120_000;

/** Whether an outside change of a note is the assistant's: it writes there now, or wrote into it lately. */
export function changedByAssistant(note: { id: string; title: string }, lastHereAt: number | null, now = Date.now()): boolean {
  return matchNoteActivity(current, note, now) !== null || (lastHereAt !== null && now - lastHereAt < ASSISTANT_RECENT_MS);
}

/** How the assistant's note writing concerns this note, re-read as activity comes and goes. */
export function useNoteActivity(note: { id: string; title: string }): { match: ActivityMatch; activity: NoteActivity | null } {
  const [, setTick] = useState(0);
  useEffect(() => {
    listenAcrossWindows();
    const reread = () => setTick((tick) => tick + 1);
    listeners.add(reread);
    const timer = setInterval(reread, REREAD_MS);
    return () => {
      listeners.delete(reread);
      clearInterval(timer);
    };
  }, []);
  return { match: matchNoteActivity(current, note), activity: current };
}
