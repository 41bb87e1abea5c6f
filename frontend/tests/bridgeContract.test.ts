/// <reference types="node" />
// The typed command and event tables against the program itself: the native
// build writes the names of its commands and events, and scripts/test.sh names
// that file in ZINTRA_BRIDGE_CONTRACT.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { emit, invoke, listen } from "../src/bridge/commands";
import { COMMANDS, COMMANDS_AHEAD } from "../src/bridge/commandTable";
import { UNCHANGED_LISTS } from "../src/bridge/keptLists";
import { NATIVE_EVENTS, NATIVE_EVENTS_AHEAD, PAGE_EVENTS } from "../src/bridge/eventTable";

const contractFile = process.env.ZINTRA_BRIDGE_CONTRACT;
const sorted = (names: Iterable<string>) => [...names].sort();

describe.skipIf(!contractFile)("bridge contract", () => {
  const contract = contractFile
    ? (JSON.parse(readFileSync(contractFile, "utf8")) as { commands: string[]; events: string[]; unchangedLists: string[] })
    : null;

  it("names exactly the commands of the native command table", () => {
    expect(sorted(Object.keys(COMMANDS))).toEqual(sorted(contract!.commands));
  });

  it("names exactly the events the native side declares", () => {
    expect(sorted(Object.keys(NATIVE_EVENTS))).toEqual(sorted(contract!.events));
  });

  it("keeps the last answer of exactly the lists that answer unchanged", () => {
    expect(sorted(UNCHANGED_LISTS)).toEqual(sorted(contract!.unchangedLists));
  });

  it("keeps nothing ahead of the native side that it already has, and no page event that it sends", () => {
    expect(Object.keys(COMMANDS_AHEAD).filter((name) => contract!.commands.includes(name))).toEqual([]);
    expect(Object.keys(NATIVE_EVENTS_AHEAD).filter((name) => contract!.events.includes(name))).toEqual([]);
    expect(Object.keys(PAGE_EVENTS).filter((name) => contract!.events.includes(name))).toEqual([]);
  });
});

describe("typed bridge", () => {
  // Checked by the type checker (npm test runs it over the tests): each line below must not compile.
  it("refuses unknown commands and events and arguments of the wrong shape", () => {
    const calls = [
      // @ts-expect-error: no such command
      () => invoke("no_such_command"),
      // @ts-expect-error: the command reads `id`
      () => invoke("task_delete", { taskId: "t1" }),
      // @ts-expect-error: the command needs its arguments
      () => invoke("open_external"),
      // @ts-expect-error: no such event
      () => listen("zintra://no-such-event", () => {}),
      // @ts-expect-error: native events are the program's own to send
      () => emit("zintra://workspace-changed", { collection: "*" }),
    ];
    expect(calls).toHaveLength(5);
  });
});

if (!contractFile) {
  console.info("[bridge contract] ZINTRA_BRIDGE_CONTRACT is not set: the comparison with the native command table is skipped.");
}
