// What ran in the granted folders: the audit events read back as one history entry
// per run, newest first, and a run undone.
import type { ShellAuditEvent, ShellRecordedStep, ShellUndoFailure } from "../bridge/commandTable";
import { invoke } from "../bridge/commands";

export interface RunEvent {
  id: string;
  at: number;
  alias: string;
  steps: ShellRecordedStep[];
  outcome: "completed" | "halted";
  deviation: string | null;
}

export interface UndoneEvent {
  runId: string;
  at: number;
}

export interface HistoryEntry {
  run: RunEvent;
  undone: UndoneEvent | null;
}

const text = (value: unknown) => (typeof value === "string" ? value : "");
const instant = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

function readStep(value: unknown): ShellRecordedStep {
  const step = (value ?? {}) as Partial<Record<keyof ShellRecordedStep, unknown>>;
  return {
    command: text(step.command),
    lines: Array.isArray(step.lines) ? step.lines.map(text) : [],
    untrusted: step.untrusted === true,
  };
}

function readRun(event: Record<string, unknown>): RunEvent | null {
  if (typeof event.id !== "string") return null;
  return {
    id: event.id,
    at: instant(event.at),
    alias: text(event.alias),
    steps: Array.isArray(event.steps) ? event.steps.map(readStep) : [],
    outcome: event.outcome === "halted" ? "halted" : "completed",
    deviation: typeof event.deviation === "string" && event.deviation ? event.deviation : null,
  };
}

/** One entry per run, newest first, with the latest undo of each. */
export function buildHistory(events: readonly unknown[]): HistoryEntry[] {
  const undone = new Map<string, UndoneEvent>();
  const runs: RunEvent[] = [];
  for (const value of events) {
    if (typeof value !== "object" || value === null) continue;
    const event = value as Record<string, unknown>;
    if (event.event === "undone" && typeof event.run_id === "string")
      undone.set(event.run_id, { runId: event.run_id, at: instant(event.at) });
    else if (event.event === "run") {
      const run = readRun(event);
      if (run) runs.push(run);
    }
  }
  return runs.sort((a, b) => b.at - a.at).map((run) => ({ run, undone: undone.get(run.id) ?? null }));
}

export const listShellHistory = (): Promise<ShellAuditEvent[]> => invoke("shell_audit_list");

/** Puts back what the run changed; the items that could not be put back come back with their reasons. */
export const undoRun = (runId: string): Promise<ShellUndoFailure[]> =>
  invoke("shell_run_undo", { runId }).then((failures) => failures ?? []);
