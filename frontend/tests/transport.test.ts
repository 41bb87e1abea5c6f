import { describe, expect, it } from "vitest";
import { emit, invoke, invokeParsed, listen, MOST_PIECES, MOST_STREAMS } from "../src/bridge/transport";

describe("transport", () => {
  it("settles each call with the answer to its own message", async () => {
    const posted: string[] = [];
    window.webkit = {
      messageHandlers: {
        zintra: {
          postMessage: async (m: string) => {
            posted.push(m);
            const { cmd } = JSON.parse(m);
            if (cmd === "focus_main") return "null";
            if (cmd === "tasks_list") return '[{"id":"a"}]';
            throw new Error(`Command ${cmd} not found`);
          },
        },
      },
    };
    await expect(invoke("focus_main", {})).resolves.toBeNull();
    await expect(invoke("tasks_list")).resolves.toEqual([{ id: "a" }]);
    await expect(invoke("nope")).rejects.toBe("Command nope not found");
    expect(JSON.parse(posted[0])).toEqual({ kind: "invoke", cmd: "focus_main", args: {}, pieces: true });
  });

  it("rejects what cannot be written as JSON without posting it", async () => {
    const posted: string[] = [];
    window.webkit = { messageHandlers: { zintra: { postMessage: async (m: string) => (posted.push(m), "null") } } };
    await expect(invoke("task_save", { n: 1n })).rejects.toMatch(/BigInt/);
    expect(posted).toEqual([]);
  });

  it("an emit waits for the native answer and fails with its error", async () => {
    window.webkit = {
      messageHandlers: {
        zintra: {
          postMessage: async () => {
            throw new Error("bridge message could not be read: recursion limit exceeded");
          },
        },
      },
    };
    await expect(emit("zintra://x", [])).rejects.toBe("bridge message could not be read: recursion limit exceeded");
  });

  it("takes a large answer's text from where the native side filed it, once", async () => {
    let next = 0;
    window.webkit = {
      messageHandlers: {
        zintra: {
          postMessage: async (m: string) => {
            const { cmd } = JSON.parse(m);
            next += 1;
            if (cmd === "tasks_list") window.__zintraBridge!.file(next, '[{"id":"big"}]');
            return next;
          },
        },
      },
    };
    await expect(invoke("tasks_list")).resolves.toEqual([{ id: "big" }]);
    expect(window.__zintraBridge!.take(1)).toBeUndefined();
    await expect(invoke("notes_list")).rejects.toBe("The answer was lost on its way to the page");
  });

  it("delivers events to listeners until they stop listening", async () => {
    const seen: unknown[] = [];
    const stop = await listen("zintra://workspace-changed", (p) => seen.push(p));
    window.__zintraBridge!.event("zintra://workspace-changed", { collection: "tasks" });
    stop();
    window.__zintraBridge!.event("zintra://workspace-changed", { collection: "notes" });
    expect(seen).toEqual([{ collection: "tasks" }]);
  });
});

describe("answers sent ahead in pieces", () => {
  type Answer = (bridge: NonNullable<Window["__zintraBridge"]>) => unknown;
  // A native side that answers each call as `answer` says, after handing the page what it sends ahead.
  const nativeAnswering = (answer: Answer) => {
    const posted: Array<Record<string, unknown>> = [];
    window.webkit = {
      messageHandlers: {
        zintra: {
          postMessage: async (m: string) => {
            posted.push(JSON.parse(m) as Record<string, unknown>);
            return answer(window.__zintraBridge!);
          },
        },
      },
    };
    return posted;
  };
  const records = Array.from({ length: 7 }, (_, i) => ({ id: `t${i}`, title: `},{"id":"x"}] ${i}` }));
  const cut = (list: unknown[], at: number[]) => [0, ...at].map((start, i) => JSON.stringify(list.slice(start, [...at, list.length][i])));

  it("joins the pieces in their places whatever the cuts and the order they came in", async () => {
    const cuts = [[], [1], [3], [1, 2, 3, 4, 5, 6], [2, 5]];
    let stream = 100;
    for (const at of cuts) {
      for (const order of ["in order", "last first"]) {
        stream += 1;
        const pieces = cut(records, at);
        const places = pieces.map((_, place) => place);
        if (order === "last first") places.reverse();
        const posted = nativeAnswering((bridge) => {
          for (const place of places) bridge.piece(stream, place, pieces[place]);
          return [stream, "null", pieces.length];
        });
        await expect(invoke("tasks_list")).resolves.toEqual(records);
        expect(posted[0].pieces).toBe(true);
        // Taken once: nothing of the stream is left.
        expect(window.__zintraBridge!.joined(stream, pieces.length)).toBeUndefined();

        nativeAnswering((bridge) => {
          for (const place of places) bridge.piece(stream + 1000, place, pieces[place]);
          return [stream + 1000, '{"version":"v3"}', pieces.length];
        });
        await expect(invokeParsed("tasks_list")).resolves.toMatchObject({ value: { version: "v3", records } });
      }
    }
  });

  it("refuses a piece it cannot keep, so that the answer comes whole", () => {
    const bridge = window.__zintraBridge!;
    expect(() => bridge.piece(1, MOST_PIECES, "[]")).toThrow();
    expect(() => bridge.piece(1, -1, "[]")).toThrow();
    expect(() => bridge.piece(1, 0.5, "[]")).toThrow();
    expect(() => bridge.piece(1, 0, '{"id":"a"}')).toThrow();
    expect(() => bridge.piece(1, 0, "[{")).toThrow();
    bridge.piece(1, 0, "[]");
    expect(() => bridge.piece(1, 0, "[]")).toThrow();
    bridge.dropPieces(1);
    // Only so many answers are held on their way at once.
    for (let stream = 0; stream < MOST_STREAMS; stream += 1) bridge.piece(200 + stream, 0, "[]");
    expect(() => bridge.piece(300, 0, "[]")).toThrow();
    for (let stream = 0; stream < MOST_STREAMS; stream += 1) bridge.dropPieces(200 + stream);
    bridge.piece(300, 0, "[]");
    bridge.dropPieces(300);
  });

  it("fails a joined answer that lacks a piece, and reads a whole one without its pieces", async () => {
    nativeAnswering((bridge) => {
      bridge.piece(7, 0, '[{"id":"a"}]');
      bridge.piece(7, 2, '[{"id":"c"}]');
      return [7, "null", 3];
    });
    await expect(invoke("tasks_list")).rejects.toBe("The answer was lost on its way to the page");
    // Sent whole after its pieces (one was refused, or the page has no extension to take them):
    // the pieces taken are let go and the text is the answer.
    nativeAnswering((bridge) => {
      bridge.piece(8, 0, '[{"id":"stale"}]');
      bridge.file(41, '[{"id":"whole"}]');
      return [8, 41, 0];
    });
    await expect(invoke("tasks_list")).resolves.toEqual([{ id: "whole" }]);
    expect(window.__zintraBridge!.joined(8, 1)).toBeUndefined();
    nativeAnswering(() => [9, '[{"id":"in the reply"}]', 0]);
    await expect(invoke("tasks_list")).resolves.toEqual([{ id: "in the reply" }]);
  });

  it("lets a failed call's pieces go", async () => {
    const bridge = window.__zintraBridge!;
    nativeAnswering((page) => {
      page.piece(11, 0, '[{"id":"a"}]');
      page.dropPieces(11);
      throw new Error("the store could not be read");
    });
    await expect(invoke("tasks_list")).rejects.toBe("the store could not be read");
    expect(bridge.joined(11, 1)).toBeUndefined();
  });
});
