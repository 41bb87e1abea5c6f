import { describe, expect, it } from "vitest";
import { TaskFilters } from "../../src/tasks/views/TaskFilters";
import { useTestRoot } from "../support/render";

describe("the filters of the Tasks page", () => {
  const root = useTestRoot();

  it("gathers the tags to choose from only once the filters open, and offers each", async () => {
    let asked = 0;
    const tags = () => {
      asked += 1;
      return ["errand", "home"];
    };
    const value = { status: "all", category: "all", tag: "all", sort: "due" } as const;
    await root.render(<TaskFilters value={value} onChange={() => {}} categories={[]} tags={tags} />);
    expect(asked).toBe(0);
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="tasks-filters"]')!.click());
    const offered = [...document.querySelectorAll('[data-testid="tasks-filters-popover"] select option')].map(
      (option) => option.textContent,
    );
    expect(offered).toEqual(["Any tag", "#errand", "#home"]);
  });
});
