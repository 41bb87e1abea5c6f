// Tasks that another device of the same user wrote straight to the backend, for the
// window benchmarks that need a signed-in program showing many synced tasks.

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

/** The signed-in program pulls the tasks, and its Tasks page shows them. */
export async function showSyncedTasks(session, count, waitFor) {
  await waitFor("the tasks to be pulled", async () => (await session.invoke("tasks_list")).value.length === count, 300000, 500);
  await session.execute(`document.querySelector('[data-testid="nav-tasks"]').click();`);
  await waitFor(
    "the tasks page",
    () =>
      session.execute(
        `return document.querySelector('[data-testid="page-tasks"]')?.dataset.loaded === "true" && !!document.querySelector('[data-testid="task-row"], [data-testid="list-row"]');`,
      ),
    120000,
  );
}
