import { beforeEach, describe, expect, it } from "vitest";
import { clearNoteActivity, matchNoteActivity, reportNoteTool, type NoteActivity } from "../../src/notes/noteActivity";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";

describe("what note the assistant is writing to", () => {
  let native: FakeNative;
  beforeEach(() => {
    native = installFakeNative();
    clearNoteActivity();
  });
  const announced = () => native.posted.filter((m) => m.event === "zintra://note-ai-activity").map((m) => m.payload);

  it("names the note of a note write, and ends with the next other tool", async () => {
    const now = Date.now();
    reportNoteTool("notes_append", JSON.stringify({ note_id: " n1 ", noteTitle: "Trip" }), now);
    reportNoteTool("notes.search", "{}");
    reportNoteTool("tasks_list", "{}");
    await settle();
    expect(announced()).toEqual([{ noteId: "n1", title: "Trip", at: now }, null]);
  });

  it.each<[string, NoteActivity | null, "this" | "some" | null]>([
    ["its id", { noteId: "n1", title: null, at: 0 }, "this"],
    ["another id", { noteId: "n2", title: "Trip", at: 0 }, null],
    ["its title only", { noteId: null, title: " trip ", at: 0 }, "this"],
    ["no way to tell", { noteId: null, title: null, at: 0 }, "some"],
    ["a stale activity", { noteId: "n1", title: null, at: -90_001 }, null],
  ])("matches a note by %s", (_name, activity, expected) => {
    expect(matchNoteActivity(activity, { id: "n1", title: "Trip" }, 0)).toBe(expected);
  });
});
