// Table tests of the task rules run in time zones whose clocks jump: Rome moves
// 02:00 to 03:00 on the last Sunday of March, and São Paulo (until 2019) moved
// midnight itself to 01:00 in early November, so that day had no 00:00.
import { afterAll, beforeAll } from "vitest";
import { normalizeTask, type Task } from "../../src/tasks/taskRecord";

export const ZONES = ["Europe/Rome", "America/Sao_Paulo", "UTC"] as const;

export function useZone(zone: string): void {
  const before = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = zone;
  });
  afterAll(() => {
    process.env.TZ = before;
  });
}

/** Epoch milliseconds of a local wall-clock time in the current zone. */
export const at = (date: string, time = "00:00") => {
  const [y, m, d] = date.split("-").map(Number);
  const [hh, mm] = time.split(":").map(Number);
  return new Date(y, m - 1, d, hh, mm).getTime();
};

export const task = (fields: Record<string, unknown>): Task =>
  normalizeTask({ id: "t1", title: "Task", createdAt: 1, updatedAt: 1, ...fields });
