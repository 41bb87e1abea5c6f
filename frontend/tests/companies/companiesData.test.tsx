import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { checkIn, listCheckins, listCompanies, amendCheckin, updateMember } from "../../src/companies/commands";
import { exportWindowFor, formatClock, formatDuration, isPermissionError, statusLook } from "../../src/companies/format";
import { initials } from "../../src/companies/people";
import type { CheckinEntry } from "../../src/companies/records";
import { useCompanies } from "../../src/companies/useCompanies";
import { amendmentOf, daysAgo, exportFileName, parseLocalDateTime, weekOfShifts } from "../../src/checkins/shifts";
import { installFakeNative, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";
import { at, useZone } from "../tasks/support";

export const entry = (fields: Partial<CheckinEntry> = {}): CheckinEntry => ({
  id: "e1",
  memberName: "Ada Lovelace",
  jobTitle: null,
  teamName: null,
  checkInAt: 0,
  checkOutAt: null,
  workedMinutes: 0,
  status: "on_site",
  workSummary: null,
  ...fields,
});

describe("check-in figures", () => {
  it.each([
    [59.6, "1h", "1:00"],
    [0.4, "0m", "0:00"],
    [61, "1h 1m", "1:01"],
    [45, "45m", "0:45"],
    [120, "2h", "2:00"],
    [600, "10h", "10:00"],
    [-5, "0m", "0:00"],
    [Number.NaN, "0m", "0:00"],
  ])("%s minutes read %s and %s", (minutes, duration, clock) => {
    expect(formatDuration(minutes)).toBe(duration);
    expect(formatClock(minutes)).toBe(clock);
  });

  it.each([
    ["   ", "?"],
    ["ada", "A"],
    [" ada   lovelace byron ", "AL"],
  ])("initials of %j are %s", (name, expected) => {
    expect(initials(name)).toBe(expected);
  });

  it("tells a refusal for want of a right from other failures, and keeps an unknown status as its own label", () => {
    expect(isPermissionError("Backend request failed with status 403 Forbidden")).toBe(true);
    expect(isPermissionError(new Error("FORBIDDEN by policy"))).toBe(true);
    expect(isPermissionError("Backend request failed with status 404 Not Found")).toBe(false);
    expect(statusLook("missing_checkout")).toEqual({ label: "No check-out", dot: "rose", text: "oxblood" });
    expect(statusLook("on_break")).toEqual({ label: "on_break", dot: "ink-faint", text: "ink-muted" });
  });

  it("names the export after the company and the period", () => {
    expect(exportFileName("Acme Warehouse & Co", "week")).toBe("checkins-acme-warehouse-co-week.csv");
    expect(exportFileName("Büro 7", "today")).toBe("checkins-b-ro-7-today.csv");
  });
});

describe("the command wrappers", () => {
  let native: FakeNative;
  beforeEach(() => {
    native = installFakeNative();
  });

  it("send every optional argument, absent ones as null and clear flags as false", async () => {
    native.handlers.company_member_update = () => ({});
    native.handlers.checkin_amend = () => ({});
    native.handlers.checkin_in = () => ({});
    await updateMember("c1", "m1", { clearTeam: true });
    await amendCheckin("c1", "e1", { workSummary: "Fixed" });
    await checkIn("c1");
    expect(native.invocations("company_member_update")).toEqual([
      { companyId: "c1", memberId: "m1", role: null, status: null, displayName: null, jobTitle: null, teamId: null, clearTeam: true },
    ]);
    expect(native.invocations("checkin_amend")).toEqual([
      { companyId: "c1", entryId: "e1", checkInAt: null, checkOutAt: null, clearCheckOut: false, workSummary: "Fixed" },
    ]);
    expect(native.invocations("checkin_in")).toEqual([{ companyId: "c1" }]);
  });

  it("read odd answers as empty lists and a missing cursor as null", async () => {
    native.handlers.checkins_list = () => ({ nextCursor: 7 });
    native.handlers.company_list = () => ({ not: "a list" });
    expect(await listCheckins("c1")).toEqual({ entries: [], nextCursor: null });
    expect(await listCompanies()).toEqual([]);
    native.handlers.checkins_list = () => ({ entries: [{ id: "e1", checkInAt: 5, memberName: "Ada" }, { id: "bad" }], nextCursor: "n2" });
    const page = await listCheckins("c1", { limit: 20 });
    expect(page.entries.map((e) => e.id)).toEqual(["e1"]);
    expect(page.nextCursor).toBe("n2");
    expect(native.invocations("checkins_list")[1]).toMatchObject({ limit: 20, status: null, cursor: null });
  });
});

describe("calendar days across daylight saving (Rome)", () => {
  useZone("Europe/Rome");

  it("export windows start at local midnight whole calendar days back and end tonight", () => {
    // Clocks went forward on 31 March 2024 and back on 27 October 2024.
    expect(exportWindowFor("week", at("2024-04-02", "12:00"))).toEqual({
      from: "2024-03-26T23:00:00.000Z",
      to: "2024-04-02T21:59:59.999Z",
    });
    expect(exportWindowFor("payPeriod", at("2024-04-02", "12:00")).from).toBe("2024-03-19T23:00:00.000Z");
    expect(exportWindowFor("week", at("2024-10-29", "08:00"))).toEqual({
      from: "2024-10-22T22:00:00.000Z",
      to: "2024-10-29T22:59:59.999Z",
    });
    expect(exportWindowFor("today", at("2024-03-31", "12:00"))).toEqual({
      from: "2024-03-30T23:00:00.000Z",
      to: "2024-03-31T21:59:59.999Z",
    });
  });

  it("puts each shift on the day it began, whatever the clock change", () => {
    const now = at("2024-04-02", "12:00");
    const week = weekOfShifts(
      [
        entry({ id: "first", checkInAt: at("2024-03-27", "00:00"), workedMinutes: 60 }),
        entry({ id: "before", checkInAt: at("2024-03-26", "23:59"), workedMinutes: 500 }),
        entry({ id: "after-change", checkInAt: at("2024-04-01", "00:30"), workedMinutes: 30 }),
        entry({ id: "today", checkInAt: at("2024-04-02", "08:00"), workedMinutes: 90 }),
      ],
      now,
    );
    expect(week.days).toEqual([60, 0, 0, 0, 0, 30, 90]);
    expect(week.weekMinutes).toBe(180);
    expect(week.today.map((e) => e.id)).toEqual(["today"]);
    expect(daysAgo(at("2024-04-01", "00:30"), now)).toBe(1);

    const autumn = weekOfShifts([entry({ checkInAt: at("2024-10-28", "23:30"), workedMinutes: 45 })], at("2024-10-29", "12:00"));
    expect(autumn.days).toEqual([0, 0, 0, 0, 0, 45, 0]);
  });

  it("reads a local date and time only when it is a real one", () => {
    expect(parseLocalDateTime("2024-04-01T17:45")).toBe(at("2024-04-01", "17:45"));
    expect(parseLocalDateTime("2024-02-30T10:00")).toBeNull();
    expect(parseLocalDateTime("2024-04-01T24:10")).toBeNull();
    expect(parseLocalDateTime("")).toBeNull();
    expect(parseLocalDateTime("2024-04-01")).toBeNull();
  });
});

describe("an amendment", () => {
  const open = entry({ workSummary: null });

  it("carries only what changed, and nothing when nothing did", () => {
    expect(amendmentOf(open, "", "")).toBeNull();
    expect(amendmentOf(open, "", "not a time")).toBeNull();
    expect(amendmentOf(entry({ workSummary: "Bay 3" }), "Bay 3", "")).toBeNull();
    expect(amendmentOf(open, "Ran the route", "")).toEqual({ workSummary: "Ran the route" });
    expect(amendmentOf(entry({ workSummary: "Bay 3" }), "", "")).toEqual({ workSummary: "" });
    expect(amendmentOf(open, "", "2024-04-01T17:45")).toEqual({ checkOutAt: new Date(2024, 3, 1, 17, 45).getTime() });
    // A shift that has its check-out keeps it: the field is not offered.
    expect(amendmentOf(entry({ checkOutAt: 5 }), "", "2024-04-01T17:45")).toBeNull();
  });
});

describe("the companies hook", () => {
  let native: FakeNative;
  const root = useTestRoot();
  let seen: ReturnType<typeof useCompanies>;

  function Probe() {
    seen = useCompanies();
    return null;
  }

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date"] });
    native = installFakeNative();
    native.handlers.company_list = () => [{ id: "c1", name: "Acme", role: "owner" }];
    native.handlers.company_invites_list = () => {
      throw "Backend request failed with status 500 Internal Server Error";
    };
  });
  afterEach(() => vi.useRealTimers());

  it("loads companies even when invitations fail, and reloads on notices and on a stale focus only", async () => {
    await root.render(<Probe />);
    expect(seen).toMatchObject({ loaded: true, error: false, invites: [] });
    expect(seen.companies.map((c) => c.name)).toEqual(["Acme"]);
    expect(native.invocations("company_list")).toHaveLength(1);

    await root.act(() => window.dispatchEvent(new Event("focus")));
    expect(native.invocations("company_list")).toHaveLength(1);

    await root.act(() => native.event("zintra://workspace-changed", { collection: "companyMembers", objectId: "x", op: "upsert" }));
    expect(native.invocations("company_list")).toHaveLength(2);

    vi.setSystemTime(Date.now() + 10_001);
    await root.act(() => window.dispatchEvent(new Event("focus")));
    expect(native.invocations("company_list")).toHaveLength(3);
  });

  it("keeps the last good list when a reload fails", async () => {
    await root.render(<Probe />);
    native.handlers.company_list = () => {
      throw "Backend request failed with status 502 Bad Gateway";
    };
    await root.act(() => native.event("zintra://workspace-changed", { collection: "company", objectId: "x", op: "upsert" }));
    expect(seen.error).toBe(true);
    expect(seen.companies.map((c) => c.id)).toEqual(["c1"]);
  });
});
