import { describe, expect, it } from "vitest";
import { LeadSentence } from "../../src/today/views/TodayPage";
import { WeekWidget } from "../../src/today/views/Widgets";
import { TodayModelContext, type TodayModel } from "../../src/today/useTodayModel";
import { localDayKey } from "../../src/tasks/calendarDays";
import { installFakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

const today = localDayKey(Date.now());
const inDays = (days: number) => localDayKey(Date.now() + days * 86_400_000 + 3_600_000);
const bill = (merchant: string, amount: number, nextCharge: string) => ({ id: merchant, merchant, amount, nextCharge });

function model(parts: { overdue?: number; bills?: ReturnType<typeof bill>[]; subs?: number; biggest?: ReturnType<typeof bill> | null }) {
  return {
    todayDate: today,
    buckets: { today: [], overdue: Array.from({ length: parts.overdue ?? 0 }, (_, i) => ({ id: `o${i}` })), doneToday: 0, totalOpen: 0 },
    openThread: null,
    billsThisWeek: parts.bills ?? [],
    monthSubsTotal: parts.subs ?? 0,
    biggestUpcoming30d: parts.biggest ?? null,
    weekItems: [],
  } as unknown as TodayModel;
}

const root = useTestRoot();
const text = (testId: string) => document.querySelector(`[data-testid="${testId}"]`)?.textContent ?? null;

describe("Today's lead", () => {
  it("counts a task of today that is already late once, as one of today's and not as a carryover", async () => {
    installFakeNative();
    const late = { id: "late", scheduledStart: `${today}T08:00` };
    const old = { id: "old", scheduledStart: inDays(-3) };
    const day = { ...model({}), buckets: { today: [late], overdue: [old, late], doneToday: 0, totalOpen: 2 } } as unknown as TodayModel;
    await root.render(<LeadSentence model={day} />);
    expect(text("today-lead")).toMatch(/^1 carryover and 1 more on the page today\./);
  });
});

describe("Today's money texts", () => {
  it("name the week's first bill in the lead unless it is due today, and sum the week's bills below it", async () => {
    installFakeNative();
    await root.render(<LeadSentence model={model({ overdue: 2, bills: [bill("Rent", 900, inDays(2)), bill("Gym", 40.4, inDays(3))] })} />);
    expect(text("today-lead")).toMatch(/^2 tasks waiting from yesterday — nothing new scheduled\. Rent lands .+\.$/);
    expect(text("today-sub")).toMatch(/^2 overdue · .*940 in bills this week\.$/);

    await root.render(<LeadSentence model={model({ bills: [bill("Rent", 900, today)] })} />);
    expect(text("today-lead")).not.toContain("Rent");
    expect(text("today-sub")).toMatch(/^.*900 in bills this week\.$/);

    await root.render(<LeadSentence model={model({})} />);
    expect(text("today-sub")).toBeNull();
  });

  it.each([
    [
      120,
      bill("Insurance", 300, inDays(12)),
      /^About .*120 in monthly subscriptions, with Insurance \(.*300\) as the largest bill on the horizon\.$/,
    ],
    [120, null, /^About .*120 goes out each month in subscriptions\.$/],
    [0, bill("Insurance", 300, inDays(12)), /^Largest upcoming bill is Insurance \(.*300\)\.$/],
    [0, null, /^Nothing flagged on the money side\.$/],
  ])("say what goes out in the week widget (subscriptions %d)", async (subs, biggest, said) => {
    installFakeNative();
    await root.render(
      <TodayModelContext.Provider value={model({ subs, biggest })}>
        <WeekWidget size="medium" />
      </TodayModelContext.Provider>,
    );
    expect(document.querySelector('[data-testid="today-week-money"] p')?.textContent).toMatch(said);
    expect(text("today-week-money")).toContain("Open ledger →");
  });
});
