// Which note the assistant is writing to right now, shared by every window so
// that an open note can show that the assistant is at work on it.
import { useEffect, useState } from "react";
import { emit } from "../bridge/commands";
import { subscribeCrossWindow } from "../bridge/subscription";

export interface NoteActivity {
  noteId: string | null;
  title: string | null;
  at: number;
}

const EVENT = "zintra://note-ai-activity";
const STALE_MS = 90_000;
const REREAD_MS = 5_000;
const NOTE_WRITE_TOOL = /^notes?[._](append|edit|table|update|create|write|set|replace|delete)/;

let current: NoteActivity | null = null;
const listeners = new Set<() => void>();
let listening = false;

const same = (a: NoteActivity | null, b: NoteActivity | null) =>
  a === b || (a !== null && b !== null && a.noteId === b.noteId && a.title === b.title && a.at === b.at);

function set(activity: NoteActivity | null): void {
  if (same(current, activity)) return;
  current = activity;
  listeners.forEach((listener) => listener());
}

function listen(): void {
  if (listening) return;
  listening = true;
  try {
    subscribeCrossWindow(EVENT, (payload) => set((payload as NoteActivity | null) ?? null));
  } catch {
    listening = false;
  }
}

function publish(activity: NoteActivity | null): void {
  listen();
  set(activity);
  emit(EVENT, activity).catch(() => {});
}

const isCurrent = (activity: NoteActivity | null, now = Date.now()) => activity !== null && now - activity.at <= STALE_MS;

const firstText = (record: Record<string, unknown>, keys: string[]) => {
  for (const key of keys) {
    const value = record[key];
    if (typeof value === "string" && value.trim() !== "") return value.trim();
  }
  return null;
};

function argumentsOf(args: unknown): Record<string, unknown> | null {
  if (typeof args === "string") {
    try {
      return argumentsOf(JSON.parse(args));
    } catch {
      return null;
    }
  }
  return args && typeof args === "object" && !Array.isArray(args) ? (args as Record<string, unknown>) : null;
}

/** Called for every tool the assistant uses: a note write names its note; anything else ends the activity. */
export function reportNoteTool(tool: string, args: unknown, at = Date.now()): void {
  if (NOTE_WRITE_TOOL.test(tool)) {
    const record = argumentsOf(args);
    publish({
      noteId: record ? firstText(record, ["id", "noteId", "note_id"]) : null,
      title: record ? firstText(record, ["title", "note_title", "noteTitle"]) : null,
      at,
    });
  } else if (isCurrent(current)) publish(null);
}

export function clearNoteActivity(): void {
  if (isCurrent(current)) publish(null);
}

/** "this" when the assistant writes to this note, "some" when to a note it cannot tell, else null. */
export function matchNoteActivity(activity: NoteActivity | null, note: { id: string; title: string }, now = Date.now()) {
  if (!isCurrent(activity, now)) return null;
  if (activity!.noteId) return activity!.noteId === note.id ? "this" : null;
  const title = (activity!.title ?? "").trim().toLowerCase();
  return title !== "" && title === note.title.trim().toLowerCase() ? "this" : "some";
}

export function useNoteActivity(note: { id: string; title: string }): "this" | "some" | null {
  const [, rerender] = useState(0);
  useEffect(() => {
    listen();
    const listener = () => rerender((n) => n + 1);
    listeners.add(listener);
    const timer = setInterval(listener, REREAD_MS);
    return () => {
      listeners.delete(listener);
      clearInterval(timer);
    };
  }, []);
  return matchNoteActivity(current, note);
}
