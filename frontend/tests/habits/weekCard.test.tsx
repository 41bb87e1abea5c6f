import { describe, expect, it } from "vitest";
import type { Habit } from "../../src/habits/habitRecord";
import { WeekCard } from "../../src/habits/views/HabitsPage";
import { installFakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

const root = useTestRoot();
const figure = () => document.querySelector('[data-testid="habit-week-figure"]')?.textContent;

function habit(entries: Habit["entries"], createdAt: number): Habit {
  return {
    id: "h1",
    title: "Stretch",
    description: "",
    kind: "check",
    target: 1,
    timeOfDay: "evening",
    schedule: { kind: "daily" },
    entries,
    createdAt,
    updatedAt: createdAt,
  };
}

describe("the habits week card", () => {
  it("states no share kept before anything fell due, and the share once something did", async () => {
    installFakeNative();
    // A daily habit made today: today is still to do, so nothing this week has fallen due.
    const today = "2026-06-10";
    const madeToday = new Date(2026, 5, 10, 8).getTime();
    await root.render(<WeekCard habits={[habit({}, madeToday)]} today={today} />);
    expect(figure()).toBe("—");

    const madeMonday = new Date(2026, 5, 8, 8).getTime();
    await root.render(<WeekCard habits={[habit({ "2026-06-08": { value: 1 } as never }, madeMonday)]} today={today} />);
    expect(figure()).toBe("50%");
  });
});
