import { beforeEach, describe, expect, it, vi } from "vitest";
import { noticeFinished } from "../../src/terminals/finishedNotice";
import { installFakeNative, type FakeNative } from "../support/fakeNative";

describe("the finished notice", () => {
  let fake: FakeNative;
  beforeEach(() => {
    localStorage.clear();
    fake = installFakeNative();
    fake.handlers.notification_show = () => null;
  });

  const emitted = () => fake.posted.filter((message) => message.kind === "emit").map((message) => message.payload);

  it.each([
    ["the main window has the focus", { "zintra.mainWindowFocused": "true" }],
    ["the quick window is expanded", { "zintra.mainWindowFocused": "false", "zintra.quickExpanded": "true" }],
  ])("pops nothing while %s", async (_, flags) => {
    for (const [key, value] of Object.entries(flags)) localStorage.setItem(key, value);
    noticeFinished("p1", "api", "/srv/api");
    await new Promise((resolve) => setTimeout(resolve, 150));
    expect(fake.posted).toEqual([]);
  });

  it("pops the pane's title and folder for a user away from the window, or says it waits without a folder", async () => {
    localStorage.setItem("zintra.mainWindowFocused", "false");
    localStorage.setItem("zintra.notificationWindowReady", "true");
    vi.spyOn(Date, "now").mockReturnValue(1234);
    noticeFinished("p1", "api", " /srv/api ");
    noticeFinished("p2", "Terminal", "  ");
    await vi.waitFor(() => expect(emitted()).toHaveLength(2), { timeout: 5000 });
    vi.restoreAllMocks();
    expect(emitted()).toEqual([
      {
        id: "terminal-p1-1234",
        title: "api",
        message: "Finished in /srv/api",
        centerKind: "terminal",
        centerSource: { kind: "page", id: "terminals" },
        createdAt: 1234,
      },
      expect.objectContaining({ id: "terminal-p2-1234", title: "Terminal", message: "Finished and waiting for you." }),
    ]);
  });
});
