// The automations collection of this window, running one now, and its runs,
// which only the backend writes.
import { useEffect, useState } from "react";
import { CHANNELS } from "../bridge/changeChannel";
import { invoke } from "../bridge/commands";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import { collectionChannel, createCollectionStore } from "../storage/collectionStore";
import { newAutomation, readAutomation, readAutomationRun, type Automation, type AutomationRun } from "./automationRecords";

const RUNS = "automationRuns";

const useAutomationCollection = createCollectionStore<Automation>({
  collection: "automations",
  label: "automation",
  list: async () => (await invoke("automations_list")).map(readAutomation),
  save: (automation) => invoke("automation_save", { automation: { ...readAutomation(automation) } }),
  remove: (id) => invoke("automation_delete", { id }),
  make: (partial) => newAutomation(partial),
  normalize: readAutomation,
  ...collectionChannel<Automation>(CHANNELS.automations, readAutomation),
});

export function useAutomations() {
  const view = useAutomationCollection();
  return { ...view, automations: view.items };
}

/** Lists the automations again: after a run the service has updated its automation's last run. */
export const refreshAutomations = () => useAutomationCollection.store.refresh();

/** Asks the backend to run the automation now; resolves with the id of the run to wait for. */
export async function runAutomation(id: string): Promise<string | null> {
  const answer = await invoke("automation_run", { id });
  return typeof answer?.runId === "string" && answer.runId !== "" ? answer.runId : null;
}

/** The automation's runs, newest first. */
export async function listAutomationRuns(automationId: string): Promise<AutomationRun[]> {
  const runs = await invoke("automation_runs_list", { automationId });
  return (Array.isArray(runs) ? runs : []).map(readAutomationRun);
}

export const RUN_WAIT_MS = 240_000;
export const RUN_CHECK_MS = 10_000;

/** Resolves with the run once it is listed; with nothing after four minutes or on abort. */
export function waitForRun(automationId: string, runId: string, signal: AbortSignal): Promise<AutomationRun | null> {
  return new Promise((resolve) => {
    let done = false;
    const finish = (run: AutomationRun | null) => {
      if (done) return;
      done = true;
      clearTimeout(deadline);
      clearInterval(interval);
      stopNotices();
      signal.removeEventListener("abort", onAbort);
      resolve(run);
    };
    const check = () => {
      listAutomationRuns(automationId)
        .then((runs) => {
          const run = runs.find((candidate) => candidate.id === runId);
          if (run) finish(run);
        })
        .catch(() => {
          // A failed check waits for the next one.
        });
    };
    const onAbort = () => finish(null);
    const deadline = setTimeout(() => finish(null), RUN_WAIT_MS);
    const interval = setInterval(check, RUN_CHECK_MS);
    const stopNotices = onWorkspaceChanged(RUNS, check);
    if (signal.aborted) {
      finish(null);
      return;
    }
    signal.addEventListener("abort", onAbort);
    check();
  });
}

/** The runs of one automation, loaded again at every notice about runs. */
export function useAutomationRuns(automationId: string | null): { runs: AutomationRun[]; loaded: boolean } {
  const [state, setState] = useState<{ id: string | null; runs: AutomationRun[]; loaded: boolean }>({
    id: automationId,
    runs: [],
    loaded: automationId === null,
  });
  useEffect(() => {
    setState({ id: automationId, runs: [], loaded: automationId === null });
    if (automationId === null) return;
    let live = true;
    const load = () => {
      listAutomationRuns(automationId)
        .then((runs) => {
          if (live) setState({ id: automationId, runs, loaded: true });
        })
        .catch((error) => {
          console.warn("[zintra] list automation runs failed:", error);
          if (live) setState((current) => ({ ...current, loaded: true }));
        });
    };
    load();
    const stop = onWorkspaceChanged(RUNS, load);
    return () => {
      live = false;
      stop();
    };
  }, [automationId]);
  // Until the effect has run for a new id, the old id's runs are not shown.
  return state.id === automationId ? { runs: state.runs, loaded: state.loaded } : { runs: [], loaded: automationId === null };
}
