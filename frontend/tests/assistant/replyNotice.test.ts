import { beforeEach, describe, expect, it, vi } from "vitest";
import { notifyReplyFinished, replySummary } from "../../src/assistant/engine/replyNotice";
import { writeCurrentPage } from "../../src/frame/navigation";
import { installFakeNative, type FakeNative } from "../support/fakeNative";

describe("the notice of a finished reply", () => {
  it.each([
    ["# Plan\n\n**Do** the _thing_ [now](https://x.y)\n```js\ncode()\n```\nthird\nfourth", "Plan\nDo the thing nowhttps://x.y\nthird"],
    ['<task id="t1"/>\n  \n', "Zintra replied."],
    ['Added it.\n<recap title="x">\n- a\n</recap>\nDone', "Added it.\nDone"],
  ])("summarises %j", (reply, summary) => {
    expect(replySummary(reply)).toBe(summary);
  });

  let native: FakeNative;
  beforeEach(() => {
    localStorage.clear();
    native = installFakeNative();
    native.handlers.conversations_list = () => [{ id: "c-1", title: "Groceries", messages: [] }];
    native.handlers.notification_show = () => null;
  });

  it("names the conversation, and stays quiet while the chat is in view", async () => {
    vi.useFakeTimers();
    writeCurrentPage("today");
    const shown = notifyReplyFinished("c-1", "Milk added.");
    await vi.runAllTimersAsync();
    await shown;
    vi.useRealTimers();
    expect(native.posted.find((m) => m.event === "zintra://quick-notification")?.payload).toMatchObject({
      title: "Groceries",
      message: "Milk added.",
      conversationId: "c-1",
    });

    native.posted.length = 0;
    writeCurrentPage("companion");
    await notifyReplyFinished("c-1", "Milk added.");
    expect(native.posted).toEqual([]);
  });
});
