import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { consumeTurn } from "../../src/assistant/engine/turnStream";
import {
  activityTarget,
  changedByAssistant,
  clearNoteActivity,
  currentNoteActivity,
  matchNoteActivity,
  reportNoteTool,
} from "../../src/notes/noteActivity";
import { installFakeNative, type FakeNative } from "../support/fakeNative";

const TRIP = { id: "n-1", title: "Trip plan" };
const OTHER = { id: "n-2", title: "Groceries" };
const T0 = 1_000_000;

let fake: FakeNative;
beforeEach(() => {
  fake = installFakeNative();
  vi.useFakeTimers();
  vi.setSystemTime(T0);
  clearNoteActivity();
});
afterEach(() => vi.useRealTimers());

describe("what the assistant is writing into notes", () => {
  it.each([
    ["notes.append", { id: "n-1" }, "this", null],
    ["note_edit", '{"noteId":" n-1 "}', "this", null],
    ["notes.table", { note_id: "n-2" }, null, "this"],
    ["notes_create", { title: "  TRIP plan " }, "this", "some"],
    ["notes.write", { title: "Packing list" }, "some", "some"],
    ["notes.replace", "not json", "some", "some"],
  ])("%s with %j concerns the trip note as %s and the groceries as %s", (tool, args, trip, other) => {
    reportNoteTool(tool, args, T0);
    expect(matchNoteActivity(currentNoteActivity(), TRIP, T0)).toBe(trip);
    expect(matchNoteActivity(currentNoteActivity(), OTHER, T0)).toBe(other);
  });

  it("reads the note named by its arguments, text or object", () => {
    expect(activityTarget('{"id":"","noteId":"n-3","note_title":"Plan"}')).toEqual({ noteId: "n-3", title: "Plan" });
    expect(activityTarget(["n-1"])).toEqual({ noteId: null, title: null });
  });

  it("is gone after 90 seconds, and ended by a tool that writes no note", () => {
    reportNoteTool("notes.append", { id: "n-1" }, T0);
    expect(matchNoteActivity(currentNoteActivity(), TRIP, T0 + 90_000)).toBe("this");
    expect(matchNoteActivity(currentNoteActivity(), TRIP, T0 + 90_001)).toBeNull();

    reportNoteTool("notes.append", { id: "n-1" }, T0);
    for (const tool of ["notes.search", "notes_list", "tasks.create", "annotate.append"]) {
      reportNoteTool("notes.append", { id: "n-1" }, T0);
      reportNoteTool(tool, {}, T0 + 1);
      expect(currentNoteActivity(), tool).toBeNull();
    }
  });

  it("names the assistant for an outside change within two minutes of its last write here", () => {
    reportNoteTool("notes.append", { id: "n-1" }, T0);
    expect(changedByAssistant(TRIP, T0, T0 + 100_000)).toBe(true);
    expect(changedByAssistant(TRIP, T0, T0 + 200_000)).toBe(false);
    expect(changedByAssistant(OTHER, null, T0 + 1000)).toBe(false);
  });

  it("follows the chat's tool steps and ends with the turn", async () => {
    const turn = consumeTurn({ isCurrent: () => true, onReply: () => {}, onProgress: () => {} });
    turn.callbacks.onStep({ text: "Adding to your note", tool: "notes.append", args: '{"id":"n-1"}', streamId: "s" });
    expect(matchNoteActivity(currentNoteActivity(), TRIP)).toBe("this");
    turn.callbacks.onDone();
    await vi.runAllTimersAsync();
    await turn.result;
    expect(currentNoteActivity()).toBeNull();
  });
});
