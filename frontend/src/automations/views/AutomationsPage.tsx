// The automations page: the user's automations, their editor, running one now,
// and the run log of the one that is open.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import { friendlyErrorText } from "../../appearance/errorTexts";
import type { PageProps } from "../../frame/pageTypes";
import { EmptyState } from "../../widgets/EmptyState";
import { Header } from "../../widgets/Header";
import { LoadingState } from "../../widgets/LoadingState";
import type { Automation } from "../automationRecords";
import type { EditorResult } from "../automationForm";
import { refreshAutomations, runAutomation, useAutomations, waitForRun } from "../automationStore";
import { AutomationEditor } from "./AutomationEditor";
import { AutomationRow, automationTitle, type RowState } from "./AutomationRow";
import { RunLog } from "./RunLog";
import "./automations.css";

const tx = (key: string, options?: Record<string, unknown>) => t(`automations:${key}`, options);

const IDLE: RowState = { running: false, error: null };

/** Run now, per row: one wait at a time, each abortable, all aborted when the page goes. */
function useRunNow() {
  const [states, setStates] = useState<Record<string, RowState>>({});
  const waits = useRef(new Map<string, AbortController>());
  useEffect(() => {
    const running = waits.current;
    return () => {
      for (const controller of running.values()) controller.abort();
    };
  }, []);
  const setState = (id: string, state: RowState) => setStates((current) => ({ ...current, [id]: state }));

  const runNow = useCallback(async (id: string) => {
    waits.current.get(id)?.abort();
    const controller = new AbortController();
    waits.current.set(id, controller);
    setState(id, { running: true, error: null });
    let error: string | null = null;
    try {
      const runId = await runAutomation(id);
      const run = runId === null ? null : await waitForRun(id, runId, controller.signal);
      if (controller.signal.aborted) return;
      if (run) refreshAutomations();
      if (!run) error = tx("row.stillRunning");
      else if (run.outcome !== "ok") error = run.summary || tx("row.runFailed");
    } catch (failure) {
      if (controller.signal.aborted) return;
      error = friendlyErrorText(failure).trim() || tx("row.runFailed");
    }
    if (waits.current.get(id) === controller) waits.current.delete(id);
    setState(id, { running: false, error });
  }, []);

  return { stateOf: (id: string) => states[id] ?? IDLE, runNow };
}

interface AutomationsProps {
  initialAutomationId?: string;
  onOpenAutomationChange(id: string | undefined): void;
  onTabTitle(title: string | undefined): void;
}

export function Automations({ initialAutomationId, onOpenAutomationChange, onTabTitle }: AutomationsProps) {
  const { automations, loaded, create, update, remove } = useAutomations();
  const [openId, setOpenId] = useState<string | null>(initialAutomationId ?? null);
  const [editing, setEditing] = useState<{ automation: Automation | null } | null>(null);
  const { stateOf, runNow } = useRunNow();
  const sorted = useMemo(() => [...automations].sort((a, b) => b.updatedAt - a.updatedAt), [automations]);
  const open = openId ? automations.find((automation) => automation.id === openId) : undefined;

  useEffect(() => {
    if (initialAutomationId !== undefined) setOpenId(initialAutomationId);
  }, [initialAutomationId]);

  const openAutomation = useCallback(
    (automation: Automation | null) => {
      setOpenId(automation?.id ?? null);
      onOpenAutomationChange(automation?.id);
      onTabTitle(automation ? automationTitle(automation) : undefined);
    },
    [onOpenAutomationChange, onTabTitle],
  );

  useEffect(() => {
    if (loaded && openId !== null && !open) openAutomation(null);
  }, [loaded, openId, open, openAutomation]);
  useEffect(() => {
    if (open) onTabTitle(automationTitle(open));
  }, [open?.title, onTabTitle]); // eslint-disable-line react-hooks/exhaustive-deps

  const submit = (result: EditorResult) => {
    const edited = editing?.automation;
    if (edited) update(edited.id, result);
    else create({ ...result, enabled: true, status: "active" });
    setEditing(null);
  };

  const setEnabled = (automation: Automation, enabled: boolean) =>
    update(automation.id, enabled ? { enabled: true, status: "active" } : { enabled: false });

  const newButton = (
    <button
      type="button"
      className="button button--primary"
      aria-label={tx("page.addLabel")}
      data-testid="automation-new"
      onClick={() => setEditing({ automation: null })}
    >
      + {tx("page.new")}
    </button>
  );

  return (
    <div className="page automations-page" data-testid="page-automations">
      {open ? (
        <RunLog automation={open} onBack={() => openAutomation(null)} />
      ) : (
        <>
          <Header title={tx("page.title")} actions={newButton} />
          <div className="automations-page__body">
            {!loaded ? (
              <LoadingState label={tx("page.loading")} />
            ) : sorted.length === 0 ? (
              <EmptyState
                title={tx("page.emptyTitle")}
                body={tx("page.emptyBody")}
                action={{ label: tx("page.createFirst"), onClick: () => setEditing({ automation: null }) }}
              />
            ) : (
              <ul className="automation-rows" data-arrows="vertical">
                {sorted.map((automation) => (
                  <AutomationRow
                    key={automation.id}
                    automation={automation}
                    state={stateOf(automation.id)}
                    onOpen={() => openAutomation(automation)}
                    onRunNow={() => void runNow(automation.id)}
                    onSetEnabled={(enabled) => setEnabled(automation, enabled)}
                    onEdit={() => setEditing({ automation })}
                    onDelete={() => remove(automation.id)}
                  />
                ))}
              </ul>
            )}
          </div>
        </>
      )}
      {editing && <AutomationEditor automation={editing.automation} onCancel={() => setEditing(null)} onSubmit={submit} />}
    </div>
  );
}

export default function AutomationsPage({ context, updateContext, setTitle }: PageProps) {
  const onOpenAutomationChange = useCallback((id: string | undefined) => updateContext({ automationId: id }), [updateContext]);
  return <Automations initialAutomationId={context.automationId} onOpenAutomationChange={onOpenAutomationChange} onTabTitle={setTitle} />;
}
