import { describe, expect, it } from "vitest";
import { invoke, listen } from "../src/bridge/transport";

describe("transport", () => {
  it("settles an invocation with the native answer", async () => {
    const posted: string[] = [];
    window.webkit = { messageHandlers: { zintra: { postMessage: (m: string) => posted.push(m) } } };
    const ok = invoke("focus_main", {});
    const failed = invoke("nope");
    const [first, second] = posted.map((m) => JSON.parse(m));
    expect(first).toMatchObject({ kind: "invoke", cmd: "focus_main", args: {} });
    window.__zintraBridge!.settle(first.id, true, null);
    window.__zintraBridge!.settle(second.id, false, "Command nope not found");
    await expect(ok).resolves.toBeNull();
    await expect(failed).rejects.toBe("Command nope not found");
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
