import { describe, expect, it } from "vitest";
import { TaskRowList } from "../../src/tasks/views/TaskRows";
import { ContextMenuProvider } from "../../src/widgets/ContextMenu";
import { useTestRoot } from "../support/render";
import { task } from "./support";

const actions = { onOpen: () => {}, onToggle: () => {}, onDelete: () => {}, now: 0 };
// `.task-row`'s min-height and the margin ahead within which more rows are drawn.
const ROW_PX = 46;
const AHEAD_PX = 600;

describe("a long list of task rows", () => {
  const root = useTestRoot();

  it.each([400, 1400])(
    "draws first the rows that fill a window %i pixels tall and the margin ahead, not the whole list",
    async (height) => {
      window.innerHeight = height;
      const items = Array.from({ length: 2000 }, (_, index) => task({ id: `t${index}`, title: `Task ${index}` }));
      await root.render(
        <ContextMenuProvider>
          <TaskRowList items={items} actions={actions} resetKey="inbox" />
        </ContextMenuProvider>,
      );
      const drawn = document.querySelectorAll(".task-list__item").length;
      expect(drawn * ROW_PX).toBeGreaterThan(height + AHEAD_PX);
      expect(drawn).toBeLessThan((height + AHEAD_PX) / ROW_PX + 5);
      expect(document.querySelector(".task-list__more")).not.toBeNull();
    },
  );

  it("draws a list shorter than the window whole, its steps under their list", async () => {
    const items = [task({ id: "list" }), task({ id: "step", parentId: "list" }), task({ id: "alone" })];
    await root.render(
      <ContextMenuProvider>
        <TaskRowList items={items} actions={actions} resetKey="inbox" />
      </ContextMenuProvider>,
    );
    expect(document.querySelectorAll(".task-list__item")).toHaveLength(2);
    expect(document.querySelector(".task-list__more")).toBeNull();
  });
});
