// The Tasks page of a WebDriver session: opening it, and the tasks as saved.
import { waitFor } from "./harness.mjs";
import { click, listed, testId, waitForVisiblePages } from "./page.mjs";

export const byTitle = async (session, title) => (await listed(session, "tasks_list")).find((task) => task.title === title);

export async function openTasksPage(session) {
  await click(session, testId("nav-tasks"));
  await waitForVisiblePages(session, ["tasks"]);
  await waitFor("the tasks to load", () =>
    session.execute(`return document.querySelector('${testId("page-tasks")}')?.dataset.loaded === "true";`),
  );
}
