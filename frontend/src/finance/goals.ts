// Savings goals as the finance views show them: progress, months to go and a quick contribution.
import type { SavingsGoal } from "./financeDoc";

/** Whole percent saved, at most 100; 0 without a target. */
export const goalPercent = (goal: SavingsGoal) => (goal.target > 0 ? Math.min(100, Math.round((goal.current / goal.target) * 100)) : 0);

/** Whole months still to go at the goal's contribution; null without a contribution. */
export const monthsLeft = (goal: SavingsGoal) =>
  goal.monthlyContribution > 0 ? Math.max(0, Math.ceil((goal.target - goal.current) / goal.monthlyContribution)) : null;

/** The goal after `amount` was put in; never past its target. */
export const withContribution = (goal: SavingsGoal, amount: number): SavingsGoal => ({
  ...goal,
  current: Math.min(goal.target, goal.current + amount),
});
