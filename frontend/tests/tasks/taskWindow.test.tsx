// The Tasks page's window is computed with few passes and few indexes over the collection;
// here it is checked against the plain computation (every index built, every task sorted by
// the whole comparison) over collections that hold every case a window meets.
import { describe, expect, it } from "vitest";
import { addDays } from "../../src/tasks/calendarDays";
import { compareBySchedule, dateOf, isOverdue, overdueAt, taskDeadline, todayKey, type Task } from "../../src/tasks/taskRecord";
import {
  filterTasks,
  groupForDisplay,
  isClosed,
  listIds,
  stepIndex,
  tasksInView,
  topLevelRows,
  type StatusFilter,
  type TaskSort,
  type TaskView,
} from "../../src/tasks/taskWindows";
import type { FilterState } from "../../src/tasks/views/TaskFilters";
import { useTaskWindow } from "../../src/tasks/views/useTaskWindow";
import { useTestRoot } from "../support/render";
import { at, task, useZone, ZONES } from "./support";

/** A small deterministic generator, so that a failing case can be run again as it was. */
function random(seed: number) {
  let state = seed;
  return (n: number) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % n;
  };
}

/**
 * Tasks with ties of creation, done and in-progress ones, dated, timed (some across midnight),
 * undated, recurring with completed occurrences, tags, categories, lists with open and closed
 * steps, a step whose list is gone and a task that names itself as its list.
 */
function collection(today: string, seed: number): Task[] {
  const pick = random(seed);
  const tasks: Task[] = [];
  for (let index = 0; index < 240; index += 1) {
    const fields: Record<string, unknown> = {
      id: `t${index}`,
      title: `Task ${index}`,
      createdAt: 1000 + pick(40) * 10,
      updatedAt: 5000,
      status: ["todo", "todo", "done", "in_progress"][pick(4)],
      tags: [[], [], ["errand"], ["home", "errand"], ["deep"]][pick(5)],
    };
    if (pick(3) === 0) fields.categoryId = ["work", "home"][pick(2)];
    const date = addDays(today, pick(15) - 7);
    switch (pick(6)) {
      case 0:
        fields.scheduledStart = date;
        break;
      case 1:
        fields.scheduledStart = `${date}T${["00:10", "09:30", "23:50"][pick(3)]}`;
        fields.estimatedMinutes = [undefined, 30, 120][pick(3)];
        break;
      case 2:
        fields.scheduledStart = `${addDays(today, -pick(4))}T08:00`;
        fields.recurrence = { frequency: "daily", completions: pick(2) ? [{ date: today }] : [] };
        break;
    }
    tasks.push(task(fields));
  }
  // Lists: some of their steps shown in windows where the list itself is not.
  for (let index = 0; index < 60; index += 1) {
    const list = tasks[pick(30)];
    if (list.parentId) continue;
    tasks[40 + index] = { ...tasks[40 + index], parentId: list.id };
  }
  tasks.push(task({ id: "orphan", parentId: "gone", createdAt: 1000 }));
  tasks.push(task({ id: "self", parentId: "self", status: "done", createdAt: 1000 }));
  return tasks;
}

/** The window as first written: every task indexed, sorted by the whole comparison. */
function plainWindow(tasks: Task[], view: TaskView, filters: FilterState, now: number) {
  const byId = new Map(tasks.map((task) => [task.id, task]));
  const steps = stepIndex(tasks);
  const overdueCount = tasks.filter((task) => task.status !== "done" && isOverdue(task, now)).length;
  const effectiveView: TaskView = view === "overdue" && overdueCount === 0 ? "inbox" : view;
  const dateView = effectiveView === "lists" ? "today" : effectiveView;
  const inWindow =
    dateView === "overdue"
      ? tasks.filter((task) => task.status !== "done" && isOverdue(task, now))
      : tasksInView(tasks, dateView, { includeCompletedOccurrences: true }, now);
  const keyed = filterTasks(inWindow, filters.status, filters.category, filters.tag).map((task) => ({
    task,
    closed: isClosed(task),
    deadline: taskDeadline(task),
    date: dateOf(task),
  }));
  keyed.sort((a, b) => {
    const closed = Number(a.closed) - Number(b.closed);
    if (closed !== 0) return closed;
    const newerFirst = b.task.createdAt - a.task.createdAt;
    if (filters.sort !== "due") return newerFirst;
    return compareBySchedule(a.task, b.task) || newerFirst;
  });
  const shown = keyed.map((entry) => entry.task);
  const closed = shown.filter((task) => isClosed(task) && !(task.parentId && byId.has(task.parentId)) && !steps.has(task.id));
  const closedIds = new Set(closed.map((task) => task.id));
  const open = shown.filter((task) => !closedIds.has(task.id));
  const grouped =
    effectiveView === "week" || effectiveView === "lists"
      ? null
      : groupForDisplay(open, tasks, filters.sort, { index: steps, lists: byId });
  const tags = [...new Set(tasks.flatMap((task) => task.tags))].sort();
  return { overdueCount, effectiveView, inWindow, tags, closed, open, grouped, listTotal: listIds(tasks).length };
}

/** A task list's rows with their steps, as first written: every task's id in one set. */
function plainRows(tasks: readonly Task[]) {
  const ids = new Set(tasks.map((task) => task.id));
  const isStep = (task: Task) => !!task.parentId && ids.has(task.parentId) && task.parentId !== task.id;
  return tasks
    .filter((task) => !isStep(task))
    .map((task) => ({ task, subtasks: tasks.filter((step) => isStep(step) && step.parentId === task.id) }));
}

const ids = (tasks: readonly Task[]) => tasks.map((task) => `${task.id}|${task.occurrenceDate ?? ""}`);
const listsOf = (grouped: ReturnType<typeof groupForDisplay> | null) =>
  grouped?.lists.map((entry) => ({ ...entry, task: entry.task.id, steps: ids(entry.steps) }));
const rowsOf = (rows: { task: Task; subtasks: Task[] }[]) => rows.map((row) => [row.task.id, ids(row.subtasks)]);

const VIEWS: TaskView[] = ["inbox", "today", "week", "overdue", "lists"];
const SORTS: TaskSort[] = ["due", "created"];
const STATUSES: StatusFilter[] = ["all", "todo", "done"];

for (const zone of ZONES) {
  describe(`the Tasks page's window in ${zone}`, () => {
    useZone(zone);
    const root = useTestRoot();

    // Just past midnight (timed tasks of the evening before still running), mid-morning, and
    // the days the clocks change in Rome (spring) and São Paulo (autumn, at midnight).
    const moments = [at("2024-05-08", "00:20"), at("2024-05-08", "10:00"), at("2024-03-31", "12:00"), at("2018-11-04", "12:00")];

    it.each(moments.map((now, seed) => ({ now, seed })))("shows what the plain computation shows (moment $seed)", async ({ now, seed }) => {
      const tasks = collection(todayKey(now), seed + 1);
      let seen: ReturnType<typeof useTaskWindow> | undefined;
      function Window({ view, filters }: { view: TaskView; filters: FilterState }) {
        seen = useTaskWindow(tasks, new Map(), view, filters, now);
        return null;
      }
      for (const view of VIEWS) {
        for (const sort of SORTS) {
          for (const status of STATUSES) {
            for (const tag of ["all", "errand"]) {
              const filters: FilterState = { status, category: "all", tag, sort };
              await root.render(<Window view={view} filters={filters} />);
              const plain = plainWindow(tasks, view, filters, now);
              const got = seen!;
              const label = `${view} ${sort} ${status} ${tag}`;
              expect({ label, view: got.effectiveView, overdue: got.overdueCount, lists: got.listTotal, tags: got.tags() }).toEqual({
                label,
                view: plain.effectiveView,
                overdue: plain.overdueCount,
                lists: plain.listTotal,
                tags: plain.tags,
              });
              expect({ label, inWindow: ids(got.inWindow) }).toEqual({ label, inWindow: ids(plain.inWindow) });
              expect({ label, closed: ids(got.closed), open: ids(got.open) }).toEqual({
                label,
                closed: ids(plain.closed),
                open: ids(plain.open),
              });
              expect({ label, rows: got.grouped && ids(got.grouped.rows), lists: listsOf(got.grouped) }).toEqual({
                label,
                rows: plain.grouped && ids(plain.grouped.rows),
                lists: listsOf(plain.grouped),
              });
              for (const shown of [got.open, got.closed]) {
                expect(rowsOf(topLevelRows(shown).slice(shown.length))).toEqual(rowsOf(plainRows(shown)));
              }
            }
          }
        }
      }
      expect(seen!.byId.get("t7")).toBe(tasks[7]);
      expect(seen!.byId.get("nowhere")).toBeUndefined();
    });

    it("a task dated after today is not overdue, and one of today or before is as its deadline says", () => {
      const now = at("2024-05-08", "00:20");
      const today = todayKey(now);
      const cases = [
        [`${addDays(today, 1)}`, false],
        [`${addDays(today, 1)}T00:00`, false],
        [`${addDays(today, -1)}T23:50`, false],
        [`${addDays(today, -1)}T23:00`, true],
        [`${addDays(today, -1)}`, true],
        [`${today}T00:00`, false],
      ] as const;
      for (const [scheduledStart, overdue] of cases) {
        const late = task({ scheduledStart, estimatedMinutes: 60 });
        expect({ scheduledStart, overdue: isOverdue(late, now, today) }).toEqual({ scheduledStart, overdue });
        expect({ scheduledStart, overdue: isOverdue(late, now) }).toEqual({ scheduledStart, overdue });
      }
    });

    it("tells many tasks at one moment each what it tells one, whatever schedule or estimate they share", () => {
      const now = at("2024-05-08", "00:20");
      const today = todayKey(now);
      const yesterday = addDays(today, -1);
      // Started at the same time, the short one has ended and the long one still runs.
      const tasks = [
        task({ id: "short", scheduledStart: `${yesterday}T23:00`, estimatedMinutes: 30 }),
        task({ id: "long", scheduledStart: `${yesterday}T23:00`, estimatedMinutes: 120 }),
        task({ id: "default", scheduledStart: `${yesterday}T23:00` }),
        task({ id: "day", scheduledStart: yesterday }),
        task({ id: "today", scheduledStart: today }),
        task({ id: "done", scheduledStart: yesterday, status: "done" }),
        task({
          id: "series",
          scheduledStart: `${yesterday}T08:00`,
          recurrence: { frequency: "daily", completions: [{ date: yesterday }] },
        }),
      ];
      const expected = tasks.map((each) => [each.id, isOverdue(each, now)]);
      expect(expected.filter(([, overdue]) => overdue).map(([id]) => id)).toEqual(["short", "default", "day"]);
      for (const order of [tasks, [...tasks].reverse()]) {
        const overdue = overdueAt(now, today);
        expect(order.map((each) => [each.id, overdue(each)])).toEqual(order.map((each) => [each.id, isOverdue(each, now)]));
      }
    });
  });
}
