import { describe, expect, it } from "vitest";
import { invoke } from "../src/bridge/commands";
import { KEPT_TEXT_LIMIT, listKeepingLast, UNCHANGED_LISTS } from "../src/bridge/keptLists";

interface Call {
  cmd: string;
  args: Record<string, unknown>;
  answer: (text: string) => void;
  fail: (error: Error) => void;
}

// A native side whose answers the test gives, call by call, in any order.
function holdCalls(): Call[] {
  const calls: Call[] = [];
  window.webkit = {
    messageHandlers: {
      zintra: {
        postMessage: (text: string) =>
          new Promise<unknown>((resolve, reject) => {
            const { cmd, args } = JSON.parse(text) as { cmd: string; args: Record<string, unknown> };
            calls.push({ cmd, args, answer: resolve, fail: reject });
          }),
      },
    },
  };
  return calls;
}

const records = (version: string, list: unknown[]) => JSON.stringify({ version, records: list });
const unchanged = (version: string) => JSON.stringify({ version, unchanged: true });
const posted = async (calls: Call[], count: number) => {
  for (let round = 0; round < 20 && calls.length < count; round += 1) await Promise.resolve();
  expect(calls).toHaveLength(count);
};

describe("lists that keep their last answer", () => {
  it("offers the kept version and gives every caller an array of its own, equal to the kept one", async () => {
    const calls = holdCalls();
    const first = listKeepingLast<Array<{ id: string; tags: string[] }>>("kept_a");
    await posted(calls, 1);
    expect(calls[0].args).toEqual({ unchangedSince: "" });
    calls[0].answer(
      records("v1", [
        { id: "a", tags: ["x"] },
        { id: "b", tags: [] },
      ]),
    );
    const listed = await first;
    listed[0].tags.push("changed by the caller");
    listed.reverse();

    const second = listKeepingLast<Array<{ id: string; tags: string[] }>>("kept_a");
    await posted(calls, 2);
    expect(calls[1].args).toEqual({ unchangedSince: "v1" });
    calls[1].answer(unchanged("v1"));
    const again = await second;
    expect(again).toEqual([
      { id: "a", tags: ["x"] },
      { id: "b", tags: [] },
    ]);
    expect(again).not.toBe(listed);
  });

  it("keeps each new answer, and nothing when the answer is the records alone or too long to keep", async () => {
    const calls = holdCalls();
    const steps: Array<[answer: string, offeredNext: string]> = [
      [records("v1", [1]), "v1"],
      [records("v2", [2]), "v2"],
      [JSON.stringify([3]), ""],
      [records("v3", [4]), "v3"],
      [records("v4", ["x".repeat(KEPT_TEXT_LIMIT)]), ""],
    ];
    for (const [index, [answer, offeredNext]] of steps.entries()) {
      const call = listKeepingLast("kept_b");
      await posted(calls, index + 1);
      calls[index].answer(answer);
      const parsed = JSON.parse(answer);
      await expect(call).resolves.toEqual(Array.isArray(parsed) ? parsed : parsed.records);
      const next = listKeepingLast("kept_b");
      await posted(calls, index + 2);
      expect(calls[index + 1].args.unchangedSince).toBe(offeredNext);
      calls[index + 1].fail(new Error("not needed"));
      await expect(next).rejects.toBe("not needed");
      calls.splice(index + 1, 1);
    }
  });

  it("answers an unchanged call with the answer kept when it was posted, whatever arrived since", async () => {
    const calls = holdCalls();
    const seed = listKeepingLast("kept_c");
    await posted(calls, 1);
    calls[0].answer(records("v1", ["old"]));
    await seed;
    const early = listKeepingLast("kept_c");
    const late = listKeepingLast("kept_c");
    await posted(calls, 3);
    calls[2].answer(records("v2", ["new"]));
    await expect(late).resolves.toEqual(["new"]);
    calls[1].answer(unchanged("v1"));
    await expect(early).resolves.toEqual(["old"]);
  });

  it.each([
    [
      "unchanged since a version this page does not keep",
      unchanged("v9"),
      "kept_d answered unchanged since a list this page does not keep",
    ],
    ["neither records nor unchanged", JSON.stringify({ version: "v1" }), "kept_d answered without its records"],
  ])("fails the list, never answering a wrong one, when the answer is %s", async (_, answer, error) => {
    const calls = holdCalls();
    const call = listKeepingLast("kept_d");
    await posted(calls, 1);
    calls[0].answer(answer);
    await expect(call).rejects.toBe(error);
  });

  it("fails the list with the native error", async () => {
    const calls = holdCalls();
    const call = listKeepingLast("kept_e");
    await posted(calls, 1);
    calls[0].fail(new Error("database is locked"));
    await expect(call).rejects.toBe("database is locked");
  });

  it("offers versions for the lists that answer unchanged only", async () => {
    const calls = holdCalls();
    expect(UNCHANGED_LISTS.has("tasks_list")).toBe(true);
    void invoke("tasks_list");
    void invoke("task_save", { task: { id: "a" } });
    await posted(calls, 2);
    expect(calls.map((call) => call.args)).toEqual([{ unchangedSince: "" }, { task: { id: "a" } }]);
  });
});
