import { beforeEach, describe, expect, it, vi } from "vitest";
import { readChatMode, resetChatMode } from "../../src/assistant/engine/chatMode";
import { addChatReference } from "../../src/frame/referenceBus";
import { Composer } from "../../src/assistant/views/Composer";
import { installFakeNative, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

describe("the composer", () => {
  const root = useTestRoot();
  let native: FakeNative;
  let status: { enabled: boolean; backend: string; allowedPrograms: string[] };
  const onSend = vi.fn();

  beforeEach(() => {
    native = installFakeNative();
    resetChatMode();
    onSend.mockReset();
    status = { enabled: false, backend: "local", allowedPrograms: [] };
    native.handlers.agent_terminal_status = () => status;
    native.handlers.agent_terminal_set_enabled = ({ enabled }) => (status = { ...status, enabled: enabled as boolean });
    native.handlers.focus_main = () => null;
  });

  const input = () => document.querySelector<HTMLTextAreaElement>('[data-testid="chat-input"]')!;
  async function type(text: string) {
    await root.act(() => {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(input(), text);
      input().dispatchEvent(new Event("input", { bubbles: true }));
    });
  }
  const render = (draftKey: string) => root.render(<Composer draftKey={draftKey} typing={false} onSend={onSend} onStop={() => ""} />);
  const option = (value: string) => document.querySelector<HTMLButtonElement>(`.composer-menu__option[data-value="${value}"]`)!;

  it("keeps a draft per conversation", async () => {
    await render("c-1");
    await type("half a thought");
    await render("c-2");
    expect(input().value).toBe("");
    await type("other");
    await render("c-1");
    expect(input().value).toBe("half a thought");
  });

  it("adds a reference once though the shell echoes it, and sends it with the text", async () => {
    await render("c-refs");
    const reference = { type: "task" as const, id: "t1", label: "Buy milk" };
    await root.act(() => addChatReference(reference));
    await root.act(() => addChatReference(reference));
    expect([...document.querySelectorAll(".chat-composer__chips .chat-chip")].map((chip) => chip.textContent)).toEqual(["Buy milk×"]);
    expect(native.invocations("focus_main")).toHaveLength(2);
    await type("What about this?");
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="chat-send"]')!.click());
    expect(onSend).toHaveBeenCalledWith("What about this?", { references: [reference], attachments: [] });
    expect(document.querySelector(".chat-composer__chips")).toBeNull();
  });

  it("switches the agent terminal on for Computer mode and offers the Commands choice there", async () => {
    await render("c-mode");
    expect(document.querySelector('[data-testid="chat-commands"]')).toBeNull();
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="chat-mode"]')!.click());
    await root.act(() => option("computer").click());
    expect(native.invocations("agent_terminal_set_enabled")).toEqual([{ enabled: true }]);
    expect(readChatMode()).toEqual({ mode: "computer", armed: false });
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="chat-commands"]')!.click());
    await root.act(() => option("auto").click());
    expect(readChatMode()).toEqual({ mode: "computer", armed: true });
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="chat-mode"]')!.click());
    await root.act(() => option("chat").click());
    expect(readChatMode()).toEqual({ mode: "chat", armed: false });
  });

  it("offers no Computer mode where the agent terminal cannot be read", async () => {
    native.handlers.agent_terminal_status = () => {
      throw "unsupported";
    };
    await render("c-none");
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="chat-mode"]')!.click());
    expect(option("computer").disabled).toBe(true);
    expect(option("computer").textContent).toContain("Not available on this device");
  });
});
