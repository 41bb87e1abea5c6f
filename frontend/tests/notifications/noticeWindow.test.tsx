import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deadlineNoticeOf, nudgeNoticeOf, readNudge, withReminderIds } from "../../src/notifications/noticeWindow";
import { raiseChatNotice } from "../../src/notifications/notifications";
import QuickNotificationApp from "../../src/roots/QuickNotificationApp";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

const reminder = (id: string, title: string) => ({ id, title, scheduleDate: "2026-12-18", scheduleTime: "15:00", offsetMinutes: 15 });

describe("what the notification window says", () => {
  it("words a focus nudge with its signals and host, or without any", () => {
    const nudge = readNudge({ createdAt: 5, matchedSignals: ["youtube", "music"], matchedHost: "youtube.com", sessionLabel: "Thesis" });
    expect(nudgeNoticeOf(nudge)).toEqual({
      id: "focus-5",
      kind: "focus",
      title: "Drift detected",
      message: "You seem pulled toward youtube, music (youtube.com). Come back to Thesis.",
    });
    expect(nudgeNoticeOf(readNudge({ createdAt: 6, matchedSignals: [], matchedHost: null, sessionLabel: "Thesis" })).message).toBe(
      "You seem pulled toward something off-task. Come back to Thesis.",
    );
  });

  it("titles reminders by their count and keeps each task id once", () => {
    const one = { tasks: [reminder("t1", "Report")], createdAt: 10 };
    expect(deadlineNoticeOf(one, Date.parse("2026-12-18T14:00:00")).title).toBe("Deadline reminder");
    expect(deadlineNoticeOf(one).message).toContain("Report is scheduled in 15m");
    expect(deadlineNoticeOf({ tasks: [reminder("t1", "A"), reminder("t2", "B")], createdAt: 11 }).title).toBe("2 deadline reminders");
    expect(withReminderIds(withReminderIds([], one), { tasks: [reminder("t1", "Report"), reminder("t2", "B")], createdAt: 12 })).toEqual([
      "t1",
      "t2",
    ]);
  });
});

describe("the notification window", () => {
  const root = useTestRoot();
  let fake: FakeNative;
  let played = 0;

  const card = () => document.querySelector<HTMLElement>("[data-testid=notice-card]")!;
  const hides = () => fake.invocations("notification_hide").length;
  const quickNotice = (extra: object = {}) =>
    root.act(() => fake.event("zintra://quick-notification", { id: "chat-1", title: "Zintra", message: "Done.", createdAt: 1, ...extra }));
  const advance = (ms: number) => root.act(() => vi.advanceTimersByTime(ms));
  const button = (text: string) => [...document.querySelectorAll("button")].find((b) => b.textContent === text)!;

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    fake = installFakeNative("notification");
    for (const name of ["notification_show", "notification_hide", "notification_set_height", "focus_acknowledge_nudge", "focus_main"]) {
      fake.handlers[name] = () => null;
    }
    played = 0;
    vi.spyOn(HTMLMediaElement.prototype, "play").mockImplementation(() => {
      played += 1;
      return Promise.reject(new Error("NotAllowedError"));
    });
    vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("reads Preparing… until a notice comes, then plays the sound and asks for its height", async () => {
    await root.render(<QuickNotificationApp />);
    expect(card().textContent).toContain("Preparing…");
    await quickNotice();
    expect(played).toBe(1);
    expect(document.querySelector("[data-testid=notice-title]")?.textContent).toBe("Zintra");
    expect(fake.invocations("notification_set_height")[0]).toEqual({ height: 192 });
  });

  it("closes an untouched notice after 12 s, pauses while hovered, and keeps an expanded one", async () => {
    await root.render(<QuickNotificationApp />);
    await quickNotice();
    await advance(11_900);
    expect(hides()).toBe(0);
    await advance(100 + 160);
    expect(hides()).toBe(1);

    await quickNotice({ id: "chat-2" });
    await root.act(() => card().dispatchEvent(new MouseEvent("mouseover", { bubbles: true, relatedTarget: document.body })));
    await advance(30_000);
    expect(hides()).toBe(1);
    await root.act(() => card().dispatchEvent(new MouseEvent("mouseout", { bubbles: true, relatedTarget: document.body })));
    await advance(12_160);
    expect(hides()).toBe(2);

    await quickNotice({ id: "chat-3" });
    await root.act(() => document.querySelector<HTMLButtonElement>("[data-testid=notice-message]")!.click());
    await advance(60_000);
    expect(hides()).toBe(2);
  });

  it("answers a dismissed nudge with dismiss, and the break with a 5-minute snooze", async () => {
    await root.render(<QuickNotificationApp />);
    const nudge = { createdAt: 1, matchedSignals: [], sessionLabel: "Thesis", reasonSummary: "Video site" };
    await root.act(() => fake.event("zintra://focus-guard-nudge", nudge));
    await root.act(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    await root.act(() => fake.event("zintra://focus-guard-nudge", { ...nudge, createdAt: 2 }));
    await root.act(() => button("5 min break").click());
    expect(fake.invocations("focus_acknowledge_nudge")).toEqual([
      { request: { action: "dismiss" } },
      { request: { action: "snooze", snoozeMinutes: 5 } },
    ]);
    expect(played).toBe(2);
  });

  it("opens a chat notice's conversation in the main window after the card has gone", async () => {
    const navigations: unknown[] = [];
    const onNavigate = (event: Event) => navigations.push((event as CustomEvent).detail);
    window.addEventListener("zintra:navigate", onNavigate);
    await root.render(<QuickNotificationApp />);
    await quickNotice({ conversationId: "c-7" });
    await root.act(() => button("Open chat").click());
    expect(localStorage.getItem("zintra.activeConversationId")).toBe("c-7");
    expect(navigations).toEqual([]);
    await advance(160);
    expect(navigations).toMatchObject([{ page: "companion" }]);
    expect(fake.invocations("focus_main")).toHaveLength(1);
    expect(hides()).toBe(1);
    window.removeEventListener("zintra:navigate", onNavigate);
  });

  it("says it listens once its page is up, and again each time it is shown", async () => {
    localStorage.removeItem("zintra.notificationWindowReady");
    await root.render(<QuickNotificationApp />);
    expect(localStorage.getItem("zintra.notificationWindowReady")).toBe("true");
    localStorage.removeItem("zintra.notificationWindowReady");
    await root.act(() => fake.event("zintra://notification-shown", null));
    expect(localStorage.getItem("zintra.notificationWindowReady")).toBe("true");
  });

  it("forgets everything when the window is hidden", async () => {
    await root.render(<QuickNotificationApp />);
    await quickNotice();
    await root.act(() => fake.event("zintra://notification-hidden", null));
    expect(card().textContent).toContain("Preparing…");
    await advance(20_000);
    expect(hides()).toBe(0);
  });
});

describe("raising a chat notice", () => {
  afterEach(() => vi.useRealTimers());

  it("hands the notice over only once the notification window's page listens, and keeps it in the centre", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const fake = installFakeNative("main");
    fake.handlers.notification_show = () => null;
    fake.handlers.notification_save = () => null;
    localStorage.removeItem("zintra.notificationWindowReady");
    const emitted = () => fake.posted.filter((m) => m.kind === "emit" && m.event === "zintra://quick-notification");
    const raised = raiseChatNotice({ title: "Plans", message: "Two tasks moved.", conversationId: "c-1" });
    await settle();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(emitted()).toHaveLength(0);
    localStorage.setItem("zintra.notificationWindowReady", "true");
    await vi.advanceTimersByTimeAsync(200);
    await raised;
    expect(emitted()).toHaveLength(1);
    expect(emitted()[0].payload).toMatchObject({ title: "Plans", message: "Two tasks moved.", conversationId: "c-1" });
    expect(String((emitted()[0].payload as { id: string }).id)).toMatch(/^chat-\d+$/);
    await settle();
    expect(fake.invocations("notification_save")[0].notification).toMatchObject({
      kind: "chat",
      title: "Plans",
      body: "Two tasks moved.",
      source: { kind: "conversation", id: "c-1" },
    });
  });
});
