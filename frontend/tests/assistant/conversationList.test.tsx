import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  findConversation,
  conversationStore,
  reloadList,
  storeAndSave,
  touched,
  updateMessages,
} from "../../src/assistant/engine/conversationList";
import type { Conversation } from "../../src/assistant/engine/conversations";
import { attachApprovedOutput } from "../../src/assistant/engine/history";
import type { ChatMessage } from "../../src/assistant/engine/turnTypes";
import { useChat, type ChatView } from "../../src/assistant/engine/useChat";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

const step = { text: "Running make", tool: "run_terminal", args: JSON.stringify({ folder: "app", command: "make" }) };
const user = (id: string, text: string): ChatMessage => ({ id, role: "user", text });
const original: Conversation = {
  id: "c-1",
  title: "Build",
  createdAt: 1,
  updatedAt: 10,
  pinned: false,
  messages: [user("u-1", "build it"), { id: "o-1", role: "zintra", text: "Waiting.", segments: [{ kind: "reasoning", steps: [step] }] }],
};
const attachMake = (messages: ChatMessage[]) => attachApprovedOutput(messages, "make", "built");
const outputOf = (conversation: Conversation | undefined) => {
  const segment = conversation?.messages[1].segments?.[0];
  return segment?.kind === "reasoning" ? segment.steps[0].output : undefined;
};
const texts = (conversation: Conversation | undefined) => conversation?.messages.map((m) => m.text);

describe("changing the messages of a conversation another window also writes", () => {
  let native: FakeNative;
  let stored: Map<string, Conversation>;

  beforeEach(async () => {
    let clock = 1000;
    vi.spyOn(Date, "now").mockImplementation(() => (clock += 1));
    native = installFakeNative();
    conversationStore.replaceAll([]);
    stored = new Map([["c-1", original]]);
    native.handlers.conversations_list = () => [...stored.values()];
    // As the store does: a copy older than the stored one is dropped.
    native.handlers.conversation_save = ({ conversation }) => {
      const incoming = conversation as Conversation;
      const current = stored.get(incoming.id);
      if (!current || incoming.updatedAt >= current.updatedAt) stored.set(incoming.id, incoming);
      return null;
    };
    await reloadList();
  });
  afterEach(() => vi.restoreAllMocks());

  it("writes onto the copy the other window stored, keeping that window's change", async () => {
    stored.set("c-1", { ...original, title: "Build and test", updatedAt: 1500, messages: [...original.messages, user("u-2", "and test")] });
    await updateMessages("c-1", attachMake);
    await settle(10);
    const saved = stored.get("c-1")!;
    expect(saved.title).toBe("Build and test");
    expect(texts(saved)).toEqual(["build it", "Waiting.", "and test"]);
    expect(saved.updatedAt).toBeGreaterThan(1500);
    const shown = findConversation("c-1");
    expect(texts(shown)).toEqual(["build it", "Waiting.", "and test"]);
    expect(outputOf(shown)).toBe("built");
  });

  it("never writes an older stored copy over this window's own save on its way", async () => {
    let release = () => {};
    const save = native.handlers.conversation_save;
    native.handlers.conversation_save = (args) => {
      native.handlers.conversation_save = save;
      return new Promise((resolve) => (release = () => resolve(save(args))));
    };
    storeAndSave(touched(findConversation("c-1")!, [...original.messages, user("u-2", "run it now")]));
    await updateMessages("c-1", attachMake);
    release();
    await settle(10);
    expect(texts(stored.get("c-1"))).toEqual(["build it", "Waiting.", "run it now"]);
    const shown = findConversation("c-1");
    expect(texts(shown)).toEqual(["build it", "Waiting.", "run it now"]);
    expect(outputOf(shown)).toBe("built");
  });

  it("keeps the copy with more messages when a list brings the same stamp, and a newer stamp whatever its messages", async () => {
    conversationStore.show({ ...original, updatedAt: 2000, messages: [...original.messages, user("u-2", "and more")] });
    stored.set("c-1", { ...original, updatedAt: 2000 });
    await reloadList();
    expect(texts(findConversation("c-1"))).toEqual(["build it", "Waiting.", "and more"]);
    stored.set("c-1", { ...original, updatedAt: 2001 });
    await reloadList();
    expect(texts(findConversation("c-1"))).toEqual(["build it", "Waiting."]);
  });

  it("saves this window's copy when the list cannot be read", async () => {
    native.handlers.conversations_list = () => {
      throw new Error("store locked");
    };
    await updateMessages("c-1", attachMake);
    await settle(10);
    expect(stored.get("c-1")!.updatedAt).toBeGreaterThan(10);
    expect(outputOf(findConversation("c-1"))).toBe("built");
  });
});

describe("a conversation another device's clock stamped ahead of ours", () => {
  const root = useTestRoot();
  const ahead: Conversation = { ...original, updatedAt: Date.now() + 3_600_000 };
  let stored: Conversation | undefined;
  let chat: ChatView;
  function Probe() {
    chat = useChat();
    return null;
  }

  beforeEach(async () => {
    const native = installFakeNative();
    conversationStore.replaceAll([]);
    stored = ahead;
    native.handlers.conversations_list = () => [stored];
    native.handlers.conversation_save = ({ conversation }) => {
      const incoming = conversation as Conversation;
      if (incoming.updatedAt >= stored!.updatedAt) stored = incoming;
      return null;
    };
    await root.render(<Probe />);
  });

  it.each([
    ["renamed", () => chat.renameConversation("c-1", "Release"), (c: Conversation) => c.title === "Release"],
    ["pinned", () => chat.togglePinned("c-1"), (c: Conversation) => c.pinned === true],
  ])("is still stored when %s here", async (_, change, took) => {
    await root.act(change);
    await settle(10);
    expect(took(stored!)).toBe(true);
    expect(stored!.updatedAt).toBeGreaterThan(ahead.updatedAt);
  });
});
