// What a program and the processes it started cost the machine, read from /proc:
// memory (PSS and USS) and CPU time.
import { readdirSync, readFileSync } from "node:fs";

const CLOCK_TICKS_PER_SECOND = 100;

function stat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, "utf8");
    // The command name may hold spaces and parentheses; fields follow the last ")".
    const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
    return { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) };
  } catch {
    return null; // ended in the meantime
  }
}

/** The command name of `pid`, cut to 15 characters by the kernel; empty once it ended. */
const commandName = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
};

/** The process named `name` started with HOME set to `home`, or null. */
export function processOf(name, home) {
  return processesOfHome(home).find((process) => process.name === name)?.pid ?? null;
}

/** Every process running with `home` as its HOME, with its name. */
export function processesOfHome(home) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!readFileSync(`/proc/${entry}/environ`, "utf8").split("\0").includes(`HOME=${home}`)) continue;
      found.push({ pid: Number(entry), name: readFileSync(`/proc/${entry}/comm`, "utf8").trim() });
    } catch {
      // ended in the meantime, or not ours to read
    }
  }
  return found;
}

/** The names of `root` and every process below it. */
export function processNames(root) {
  return processTree(root).map(commandName);
}

/** `root` and every process below it. */
export function processTree(root) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const info = stat(entry);
    if (!info) continue;
    if (!children.has(info.parent)) children.set(info.parent, []);
    children.get(info.parent).push(Number(entry));
  }
  const tree = [];
  const queue = [root];
  while (queue.length > 0) {
    const pid = queue.shift();
    tree.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

/**
 * The memory of `root` and of each process below it, in MiB: PSS; USS (the pages no
 * other process shares); and the pages the process itself wrote (private dirty: heaps,
 * stacks, caches), the one figure that does not move when other programs on the
 * machine map the same libraries (PSS splits a library's pages among all of them, USS
 * counts one only while nobody else maps it).
 */
export function processMemories(root) {
  const memories = [];
  for (const pid of processTree(root)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      const kib = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB$`, "m").exec(rollup)?.[1] ?? 0);
      memories.push({
        pid,
        name: commandName(pid),
        pss: kib("Pss") / 1024,
        uss: (kib("Private_Clean") + kib("Private_Dirty")) / 1024,
        dirty: kib("Private_Dirty") / 1024,
      });
    } catch {
      // ended in the meantime
    }
  }
  return memories;
}

function treeTicks(root) {
  return processTree(root).reduce((sum, pid) => sum + (stat(pid)?.ticks ?? 0), 0);
}

/** CPU the tree used over `seconds`, in percent of one core. */
export async function treeCpu(root, seconds) {
  const before = treeTicks(root);
  const start = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  return (100 * (treeTicks(root) - before)) / CLOCK_TICKS_PER_SECOND / elapsed;
}

/** Waits until the tree stays under `percent` of a core for `seconds`, or `limit` seconds pass. */
export async function settle(root, { percent = 2, seconds = 1, limit = 30 } = {}) {
  const deadline = Date.now() + limit * 1000;
  while (Date.now() < deadline) {
    if ((await treeCpu(root, seconds)) < percent) return true;
  }
  return false;
}
