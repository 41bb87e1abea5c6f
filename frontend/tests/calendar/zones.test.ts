import { beforeEach, describe, expect, it } from "vitest";
import { zoneAppliesOn, zoneIntervals, zoneOverlays } from "../../src/calendar/zoneRules";
import { makeZone, normalizeZone, reconcileZones, type Zone } from "../../src/calendar/zones";
import { useZone, ZONES } from "../tasks/support";

const zone = (fields: Record<string, unknown>): Zone => normalizeZone({ id: "z1", createdAt: 1, updatedAt: 1, ...fields })!;

describe("the zone record", () => {
  it.each([
    ["sage", "sage"],
    [" SKY ", "sky"],
    ["#7B8FBF", "sky"],
    ["#c4827a", "rose"],
    ["#a09a8f", "ink3"],
    ["teal", "ink3"],
    [undefined, "ink3"],
  ])("reads the colour %s as %s", (color, expected) => {
    expect(zone({ color }).color).toBe(expected);
  });

  it("normalises every field and drops a record without an id", () => {
    expect(normalizeZone({ label: "x" })).toBeNull();
    expect(normalizeZone({ id: "" })).toBeNull();
    const read = normalizeZone(
      {
        id: "z",
        label: "  Deep ",
        blocksAutoPlacement: 1,
        startTime: "25:00",
        endTime: "7:00",
        daysOfWeek: [5, 1, 1, 7, 2.5, "3"],
        dateRange: { start: "2024-05-01", end: "May" },
      },
      42,
    );
    expect(read).toEqual({
      id: "z",
      label: "  Deep ",
      kind: "custom",
      color: "ink3",
      blocksAutoPlacement: true,
      allDay: false,
      startTime: "09:00",
      endTime: "17:00",
      daysOfWeek: [1, 5],
      dateRange: { start: "2024-05-01" },
      createdAt: 42,
      updatedAt: 42,
    });
    expect(normalizeZone({ id: "z", daysOfWeek: "mon", dateRange: { end: "2024-05-01" } })).not.toHaveProperty("dateRange");
  });

  it("makes a working-week zone by default", () => {
    const made = makeZone({ label: "Focus", color: "sage" });
    expect(made).toMatchObject({
      label: "Focus",
      color: "sage",
      daysOfWeek: [1, 2, 3, 4, 5],
      startTime: "09:00",
      endTime: "17:00",
      allDay: false,
    });
    expect(made.createdAt).toBe(made.updatedAt);
  });
});

describe.each(ZONES)("where a zone falls, in %s", (tz) => {
  useZone(tz);

  it.each([
    // Rome changes its clocks on 2024-03-31 and 2024-10-27; São Paulo had no midnight on 2018-11-04.
    ["2024-03-31", "Sunday of the spring change", [0], true],
    ["2024-10-27", "Sunday of the autumn change", [0], true],
    ["2018-11-04", "the day without a midnight", [0], true],
    ["2018-11-05", "the Monday after", [0], false],
  ])("applies on %s (%s) by its weekday", (date, _what, days, expected) => {
    expect(zoneAppliesOn(zone({ daysOfWeek: days }), date)).toBe(expected);
  });

  it("splits a zone over midnight into both ends of the day, on a day of a clock change too", () => {
    const night = zone({ startTime: "22:00", endTime: "06:00", daysOfWeek: [0, 1, 2, 3, 4, 5, 6] });
    for (const date of ["2024-03-31", "2024-10-27", "2018-11-04"]) {
      expect(zoneIntervals(night, date)).toEqual([
        { start: 1320, end: 1440 },
        { start: 0, end: 360 },
      ]);
    }
    const overlays = zoneOverlays([night], "2024-03-31");
    expect(overlays.map((o) => [Math.round(o.top * 100) / 100, Math.round(o.height * 100) / 100])).toEqual([
      [91.67, 8.33],
      [0, 25],
    ]);
  });

  it("uses a date range alone when the zone has no weekdays", () => {
    const ranged = zone({ daysOfWeek: [], dateRange: { start: "2024-05-01", end: "2024-05-03" } });
    expect(["2024-04-30", "2024-05-01", "2024-05-03", "2024-05-04"].map((d) => zoneAppliesOn(ranged, d))).toEqual([
      false,
      true,
      true,
      false,
    ]);
    expect(zoneAppliesOn(zone({ daysOfWeek: [] }), "2024-05-01")).toBe(false);
  });

  it("covers the whole day when all day, and nothing when the times are equal at midnight", () => {
    expect(zoneIntervals(zone({ allDay: true, daysOfWeek: [3] }), "2024-05-01")).toEqual([{ start: 0, end: 1440 }]);
    expect(zoneOverlays([zone({ startTime: "00:00", endTime: "00:00", daysOfWeek: [3] })], "2024-05-01")).toEqual([
      expect.objectContaining({ top: 0, height: 100 }),
    ]);
  });
});

describe("reconciling the cache with the native list", () => {
  const at = (id: string, updatedAt: number) => zone({ id, updatedAt });
  let pending: Set<string>;
  beforeEach(() => {
    pending = new Set();
  });

  it("does not bring back a zone deleted on another device", () => {
    const { merged, toSave } = reconcileZones([at("gone", 5), at("kept", 5)], [at("kept", 5)], pending);
    expect(merged.map((z) => z.id)).toEqual(["kept"]);
    expect(toSave).toEqual([]);
  });

  it("keeps a zone the list lacks while its save is still on the way", () => {
    pending.add("new");
    const { merged, toSave } = reconcileZones([at("new", 9)], [], pending);
    expect(merged.map((z) => z.id)).toEqual(["new"]);
    expect(toSave).toEqual([]);
  });

  it("shows a local copy as new as the listed one, and saves again only a strictly newer one", () => {
    const local = [
      zone({ id: "tie", label: "local", updatedAt: 5 }),
      zone({ id: "newer", label: "local", updatedAt: 8 }),
      zone({ id: "older", label: "local", updatedAt: 1 }),
    ];
    const remote = [
      zone({ id: "tie", label: "remote", updatedAt: 5 }),
      zone({ id: "newer", label: "remote", updatedAt: 6 }),
      zone({ id: "older", label: "remote", updatedAt: 4 }),
    ];
    const { merged, toSave } = reconcileZones(local, remote, pending);
    expect(merged.map((z) => [z.id, z.label])).toEqual([
      ["newer", "local"],
      ["tie", "local"],
      ["older", "remote"],
    ]);
    expect(toSave.map((z) => z.id)).toEqual(["newer"]);
  });
});
