// What the calendar grid draws: the tasks of a range of dates, and the lanes of
// the timed blocks of one day.
import { addDays, mondayOf, monthKeyOf } from "../tasks/calendarDays";
import { expandOccurrences } from "../tasks/recurrence";
import { displayDateOf, isOverdue, type Task } from "../tasks/taskRecord";
import { calendarBlock } from "./timeBlocks";
import { DAY_MINUTES } from "./zoneRules";

const SHORTEST_BLOCK = 15;

/** The occurrences and single tasks of the range, completed ones included; on a range holding today, also what is overdue. */
export function tasksForRange(tasks: readonly Task[], first: string, last: string, today: string, now = Date.now()): Task[] {
  const seen = new Set<string>();
  const result: Task[] = [];
  const add = (task: Task) => {
    const key = `${task.id}|${displayDateOf(task) ?? ""}`;
    if (seen.has(key)) return;
    seen.add(key);
    result.push(task);
  };
  expandOccurrences(tasks, first, last, { includeCompleted: true }).forEach(add);
  if (today >= first && today <= last) {
    for (const task of tasks) if (!task.recurrence && task.status !== "done" && isOverdue(task, now)) add(task);
  }
  return result;
}

/** Tasks dated that day or with a block on it. */
export function tasksOfDay(tasks: readonly Task[], date: string): Task[] {
  return tasks.filter((task) => displayDateOf(task) === date || calendarBlock(task, date) !== null);
}

/** The 42 days of a month's grid, from the Monday on or before the 1st. */
export const monthGridDates = (anchor: string) => {
  const first = mondayOf(`${monthKeyOf(anchor)}-01`);
  return Array.from({ length: 42 }, (_, index) => addDays(first, index));
};

export interface TimedBlock {
  startMinutes: number;
  endMinutes: number;
}

export interface BlockPosition {
  top: number;
  height: number;
  left: number;
  width: number;
}

/** Percent positions: overlapping blocks share their cluster's width in lanes; a lone block takes it all. */
export function layoutTimedBlocks(blocks: readonly TimedBlock[], dayMinutes = DAY_MINUTES): BlockPosition[] {
  const order = blocks
    .map((block, index) => ({ index, start: block.startMinutes, end: Math.max(block.endMinutes, block.startMinutes + SHORTEST_BLOCK) }))
    .sort((a, b) => a.start - b.start || a.end - b.end);
  const positions: BlockPosition[] = new Array(blocks.length);
  let cluster: { index: number; start: number; end: number; lane: number }[] = [];
  let laneEnds: number[] = [];
  let clusterEnd = -Infinity;
  const close = () => {
    const width = 100 / Math.max(1, laneEnds.length);
    for (const item of cluster) {
      positions[item.index] = {
        top: (item.start / dayMinutes) * 100,
        height: ((item.end - item.start) / dayMinutes) * 100,
        left: item.lane * width,
        width,
      };
    }
    cluster = [];
    laneEnds = [];
  };
  for (const item of order) {
    if (item.start >= clusterEnd) close();
    let lane = laneEnds.findIndex((end) => end <= item.start);
    if (lane < 0) lane = laneEnds.length;
    laneEnds[lane] = item.end;
    cluster.push({ ...item, lane });
    clusterEnd = cluster.length === 1 ? item.end : Math.max(clusterEnd, item.end);
  }
  close();
  return positions;
}
