import { beforeEach, describe, expect, it } from "vitest";
import { financeOps, financeWritesSettled, readFinance, reloadFinance, resetFinanceStore } from "../../src/finance/financeStore";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";

let fake: FakeNative;
let order: string[];
let releaseReplace: () => void;

const rent = { id: "rent", merchant: "Rent", amount: 900, cadence: "monthly", nextCharge: "2025-03-15", category: "Home" };

beforeEach(() => {
  fake = installFakeNative();
  order = [];
  resetFinanceStore();
  fake.handlers.finance_load = () => ({ entries: [rent] });
  fake.handlers.finance_replace = () =>
    new Promise<void>((resolve) => {
      releaseReplace = () => {
        order.push("replace");
        resolve();
      };
    });
  fake.handlers.finance_goal_save = () => void order.push("goal");
});

describe("finance writes", () => {
  it("sends a later edit only after an earlier whole-document replace was answered", async () => {
    financeOps.upsertSubscription({ ...rent, amount: 950 });
    financeOps.upsertGoal({
      id: "g",
      name: "Trip",
      target: 500,
      current: 0,
      monthlyContribution: 50,
      targetDate: "2025-12-01",
      color: "sage",
    });
    await settle(20);
    expect(fake.invocations("finance_goal_save")).toHaveLength(0);
    releaseReplace();
    await financeWritesSettled();
    expect(order).toEqual(["replace", "goal"]);
  });

  it("keeps this window's edit when a reload is answered with the document from before it", async () => {
    await reloadFinance();
    expect(readFinance().doc.entries.map((e) => e.amount)).toEqual([900]);
    let stored: unknown = { entries: [rent] };
    fake.handlers.finance_load = () => stored;
    const reload = reloadFinance();
    financeOps.upsertSubscription({ ...rent, amount: 950 });
    await settle(20);
    expect(readFinance().doc.entries.map((e) => e.amount)).toEqual([950]);
    stored = fake.invocations("finance_replace")[0].data;
    releaseReplace();
    await reload;
    expect(readFinance().doc.entries.map((e) => e.amount)).toEqual([950]);
    expect(fake.invocations("finance_load")).toHaveLength(3);
  });

  it("writes the ledger of past occurrences as one document write", async () => {
    await reloadFinance();
    financeOps.keepLedger(new Date("2025-05-15T12:00:00"));
    await settle(20);
    releaseReplace();
    await financeWritesSettled();
    expect(fake.invocations("finance_transaction_save")).toHaveLength(0);
    const [{ data }] = fake.invocations("finance_replace") as [{ data: { transactions: { id: string }[] } }];
    expect(data.transactions.map((t) => t.id)).toEqual(["led:rent:2025-04-15", "led:rent:2025-03-15"]);
    financeOps.keepLedger(new Date("2025-05-15T12:00:00"));
    expect(fake.invocations("finance_replace")).toHaveLength(1);
  });
});

describe("finance writes by part", () => {
  const netflix = { id: "netflix", merchant: "Netflix", amount: 12, cadence: "monthly", nextCharge: "2025-03-02", category: "Fun" };
  const stored = {
    accounts: [{ id: "a", name: "Checking" }],
    transactions: [],
    entries: [rent],
    subscriptions: [netflix],
    bills: [],
    settings: { reservePercent: 25, startingBalance: 0, startingBalanceDate: "2025-01-01", balanceCheckpoints: [], hiddenCategories: [] },
  };

  beforeEach(async () => {
    fake.handlers.finance_load = () => stored;
    fake.handlers.finance_replace = () => undefined;
    await reloadFinance();
  });

  it("sends only the settings it changed, with the stored settings as their base", async () => {
    financeOps.updateSettings({ reservePercent: 30 });
    await financeWritesSettled();
    const [call] = fake.invocations("finance_replace") as [{ data: Record<string, unknown>; base: Record<string, unknown> }];
    expect(Object.keys(call.data)).toEqual(["settings"]);
    expect(call.data.settings).toMatchObject({ reservePercent: 30 });
    expect(call.base).toEqual({ settings: stored.settings });
  });

  it("moves the folded lists into entries against the lists as stored", async () => {
    financeOps.removeSubscription("rent");
    await financeWritesSettled();
    const [call] = fake.invocations("finance_replace") as [{ data: Record<string, unknown>; base: Record<string, unknown> }];
    expect(call.data).toMatchObject({ subscriptions: [], bills: [] });
    expect((call.data.entries as { id: string }[]).map((entry) => entry.id)).toEqual(["netflix"]);
    expect(call.base).toEqual({ entries: [rent], subscriptions: [netflix], bills: [] });
    expect(call.data.accounts).toBeUndefined();
  });

  it("sends a changed record with the page's copy before the change as its base, a new one without", async () => {
    fake.handlers.finance_account_save = () => undefined;
    const before = readFinance().doc.accounts[0];
    financeOps.upsertAccount({ ...before, name: "Savings" });
    financeOps.upsertAccount({ ...before, id: "b", name: "Cash" });
    await financeWritesSettled();
    const [changed, added] = fake.invocations("finance_account_save") as { account: { name: string }; base?: unknown }[];
    expect(changed.account.name).toBe("Savings");
    expect(changed.base).toEqual(before);
    expect(added.account.name).toBe("Cash");
    expect(added).not.toHaveProperty("base");
  });

  it("sends nothing when an edit changes no part", async () => {
    financeOps.updateSettings({});
    await financeWritesSettled();
    expect(fake.invocations("finance_replace")).toHaveLength(0);
  });
});
