// Tasks that another device of the same user wrote straight to the backend, or that
// this device wrote and synced, for the window benchmarks that need a signed-in program
// showing many synced tasks.
import { spawnSync } from "node:child_process";
import { join } from "node:path";

/** A task of the sample set: most in the inbox, every third dated, every ninth timed. */
export function sampleTask(index, now) {
  const day = new Date(now + ((index % 21) - 7) * 86_400_000);
  const date = `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, "0")}-${String(day.getDate()).padStart(2, "0")}`;
  const task = {
    id: `bench-${index}`,
    title: `Sample task ${index}`,
    description: index % 5 === 0 ? "A few words of context for this one." : "",
    status: index % 4 === 0 ? "done" : "todo",
    energyLevel: ["high", "medium", "low"][index % 3],
    tags: index % 7 === 0 ? ["errand"] : [],
    createdAt: now - index * 1000,
    updatedAt: now - index * 1000,
  };
  if (index % 3 === 0) task.scheduledStart = index % 9 === 0 ? `${date}T${String(8 + (index % 10)).padStart(2, "0")}:30` : date;
  return task;
}

/** Another device of `account` writes `count` sample tasks to the backend. */
export async function otherDeviceWrites(backendUrl, account, count) {
  const login = await fetch(`${backendUrl}/v1/auth/login`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ email: account.email, password: account.password, deviceName: "bench device" }),
  });
  const { accessToken } = await login.json();
  const now = Date.now();
  const tasks = Array.from({ length: count }, (_, index) => sampleTask(index, now));
  for (let start = 0; start < tasks.length; start += 64) {
    await Promise.all(
      tasks.slice(start, start + 64).map(async (task) => {
        const put = await fetch(`${backendUrl}/v1/workspace/tasks/${task.id}`, {
          method: "PUT",
          headers: { "content-type": "application/json", authorization: `Bearer ${accessToken}` },
          body: JSON.stringify(task),
        });
        if (!put.ok) throw new Error(`PUT ${task.id}: ${put.status}`);
      }),
    );
  }
}

/** The Tasks page is shown, its tasks loaded and some of their rows drawn. */
export function tasksPageShown(session) {
  return session.execute(
    `return document.querySelector('[data-testid="page-tasks"]')?.dataset.loaded === "true" && !!document.querySelector('[data-testid="task-row"], [data-testid="list-row"]');`,
  );
}

/** The signed-in program pulls the tasks, and its Tasks page shows them. */
export async function showSyncedTasks(session, count, waitFor) {
  await waitFor("the tasks to be pulled", async () => (await session.invoke("tasks_list")).value.length === count, 300000, 500);
  await session.execute(`document.querySelector('[data-testid="nav-tasks"]').click();`);
  await waitFor("the tasks page", () => tasksPageShown(session), 120000);
}

/**
 * The Tasks page's first screen kept, as by a program that has run for more than a moment
 * (its page keeps it once the exchange of its tasks with the server has settled), so that
 * each start after finds it. A build that keeps none has no command for it.
 */
export async function firstScreenKept(session, waitFor) {
  const kept = async () => {
    const answer = await session.invoke("tasks_first_screen");
    return answer.ok ? answer.value !== null : null;
  };
  if ((await kept()) === null) return;
  await waitFor("the first screen to be kept", kept, 120000, 250);
}

/**
 * The signed-in user's store and server holding the same `count` tasks, as on a device
 * that wrote them and synced, made without the pull: the fixture (zintra-bench-tasks)
 * fills the store of the program's home, whose program has ended, and sends the tasks
 * to the server with the collection's one-time import.
 */
export function seedSyncedTasks(fixture, env, count) {
  const seeded = spawnSync(fixture, [String(count), "1", "--upload"], { env, encoding: "utf8" });
  if (seeded.status !== 0) throw new Error(`seeding ${count} synced tasks failed: ${seeded.stderr}`);
}

// The web view's local storage of the program in `home`, as written to disk.
function storedTabs(home) {
  const file = join(home, "data", "com.zintra.app", "webview", "localstorage", "zintra_localhost_0.localstorage");
  const read = spawnSync("sqlite3", [file, "SELECT hex(value) FROM ItemTable WHERE key = 'zintra.tabGroups';"], {
    encoding: "utf8",
  });
  return read.status === 0 ? Buffer.from(read.stdout.trim(), "hex").toString("utf16le") : "";
}

/**
 * The Tasks page shown, and kept: the web view writes its local storage to disk a moment
 * after a change, and a window closed before then comes back on its former tab.
 */
export async function keepTasksTab(session, home, waitFor) {
  await session.execute(`document.querySelector('[data-testid="nav-tasks"]').click();`);
  await waitFor("the Tasks tab to be stored", () => storedTabs(home).includes('"tasks"'), 30000, 200);
}
