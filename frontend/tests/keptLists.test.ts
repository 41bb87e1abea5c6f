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
const changes = (version: string, since: string, list: unknown[]) => JSON.stringify({ version, since, records: list });
const posted = async (calls: Call[], count: number) => {
  for (let round = 0; round < 20 && calls.length < count; round += 1) await Promise.resolve();
  expect(calls).toHaveLength(count);
};

describe("lists that keep their last answer", () => {
  it("keeps a list whose records came ahead in pieces as it keeps one answered whole", async () => {
    const calls = holdCalls();
    const first = listKeepingLast<Array<{ id: string }>>("kept_pieces");
    await posted(calls, 1);
    window.__zintraBridge!.piece(5, 1, '[{"id":"b"}]');
    window.__zintraBridge!.piece(5, 0, '[{"id":"a"}]');
    calls[0].answer([5, '{"version":"v1"}', 2] as unknown as string);
    const listed = await first;
    expect(listed).toEqual([{ id: "a" }, { id: "b" }]);
    listed.pop();

    const second = listKeepingLast<Array<{ id: string }>>("kept_pieces");
    await posted(calls, 2);
    expect(calls[1].args).toEqual({ unchangedSince: "v1" });
    calls[1].answer(changes("v2", "v1", [1, { id: "c" }, 0]));
    await expect(second).resolves.toEqual([{ id: "b" }, { id: "c" }, { id: "a" }]);
  });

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

  it("gives every caller records holding exactly the fields answered, whatever their names", async () => {
    // Records carry values of any shape (an automation's trigger, a habit's entries by day).
    const first = '{"id":"a","__proto__":{"polluted":true},"trigger":{"__proto__":[1],"constructor":"c"}}';
    const second = '{"id":"b","entries":[{"__proto__":null,"toString":"t"}],"hasOwnProperty":1}';
    const calls = holdCalls();
    const seed = listKeepingLast("kept_fields");
    await posted(calls, 1);
    calls[0].answer(`{"version":"v1","records":[${first},${second}]}`);
    await seed;
    const steps: Array<[answer: string, expected: string]> = [
      [unchanged("v1"), `[${first},${second}]`],
      ['{"version":"v2","since":"v1","records":[1,0]}', `[${second},${first}]`],
      [unchanged("v2"), `[${second},${first}]`],
    ];
    for (const [index, [answer, expected]] of steps.entries()) {
      const call = listKeepingLast<object[]>("kept_fields");
      await posted(calls, index + 2);
      calls[index + 1].answer(answer);
      const listed = await call;
      expect(JSON.stringify(listed)).toBe(expected);
      for (const record of listed) expect(Object.getPrototypeOf(record)).toBe(Object.prototype);
    }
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

interface Task {
  id: string;
  title: string;
  tags: string[];
}
const task = (id: string, title = id): Task => ({ id, title, tags: [id] });
const [a, b, c] = [task("a"), task("b"), task("c")];

describe("a list changed since the answer kept", () => {
  let serial = 0;
  // Lists once to keep [a, b, c], then lists again and is answered `answer`.
  async function listChanged(answer: (kept: string) => string) {
    const cmd = `changed_${(serial += 1)}`;
    const calls = holdCalls();
    const first = listKeepingLast<Task[]>(cmd);
    await posted(calls, 1);
    calls[0].answer(records("v1", [a, b, c]));
    const held = await first;
    const second = listKeepingLast<Task[]>(cmd);
    await posted(calls, 2);
    expect(calls[1].args).toEqual({ unchangedSince: "v1" });
    calls[1].answer(answer("v1"));
    return { cmd, calls, held, listed: await second };
  }

  it.each<[string, unknown[], Task[]]>([
    ["a record edited", [0, task("b", "edited"), 2], [a, task("b", "edited"), c]],
    ["a record added", [task("d"), 0, 1, 2], [task("d"), a, b, c]],
    ["a record deleted", [0, 2], [a, c]],
    ["the records reordered", [2, 0, 1], [c, a, b]],
    ["everything gone", [], []],
  ])("reads %s against the kept answer, and keeps what it read", async (_, given, expected) => {
    const { cmd, calls, listed } = await listChanged((kept) => changes("v2", kept, given));
    expect(listed).toEqual(expected);
    const again = listKeepingLast<Task[]>(cmd);
    await posted(calls, 3);
    expect(calls[2].args).toEqual({ unchangedSince: "v2" });
    calls[2].answer(unchanged("v2"));
    await expect(again).resolves.toEqual(expected);
  });

  it("gives every caller records and an array no other caller's change reaches", async () => {
    const { cmd, calls, held, listed } = await listChanged((kept) => changes("v2", kept, [0, 1, task("c", "edited")]));
    for (const records of [held, listed]) {
      records.reverse();
      records.push(task("z"));
      records[0].title = "changed by a caller";
      records[0].tags.push("changed by a caller");
    }
    const third = listKeepingLast<Task[]>(cmd);
    const fourth = listKeepingLast<Task[]>(cmd);
    await posted(calls, 4);
    calls[2].answer(unchanged("v2"));
    calls[3].answer(changes("v3", "v2", [2, 1]));
    expect(await third).toEqual([a, b, task("c", "edited")]);
    expect(await fourth).toEqual([task("c", "edited"), b]);
  });

  it.each([
    ["changes since a version it does not keep", changes("v2", "v0", [0]), "answered changes since a list this page does not keep"],
    ["a place its kept list lacks", changes("v2", "v1", [0, 3]), "answered a place its kept list does not have"],
    ["a place that is no whole number", changes("v2", "v1", [0.5]), "answered a place its kept list does not have"],
    ["changes without records", JSON.stringify({ version: "v2", since: "v1" }), "answered without its records"],
    ["changes without their version", JSON.stringify({ since: "v1", records: [0] }), "answered changes without their version"],
  ])("fails the list, never answering a wrong one, on %s", async (_, answer, error) => {
    const cmd = `failing_${(serial += 1)}`;
    const calls = holdCalls();
    const first = listKeepingLast<Task[]>(cmd);
    await posted(calls, 1);
    calls[0].answer(records("v1", [a, b, c]));
    await first;
    const second = listKeepingLast<Task[]>(cmd);
    await posted(calls, 2);
    calls[1].answer(answer);
    await expect(second).rejects.toBe(`${cmd} ${error}`);
  });
});
