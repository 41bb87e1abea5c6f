import { describe, expect, it } from "vitest";
import { emit, invoke, listen } from "../src/bridge/transport";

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
    expect(JSON.parse(posted[0])).toEqual({ kind: "invoke", cmd: "focus_main", args: {} });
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
