// The panel that edits one task wherever it is opened.
import { useEffect, useMemo, useRef, useState } from "react";
import { formatDate } from "../../appearance/format";
import { MoveToFolderDialog } from "../../folders/MoveToFolderDialog";
import { t } from "../../appearance/i18n";
import { useContextMenuController } from "../../widgets/ContextMenu";
import { FolderIcon, MoreIcon } from "../../widgets/icons";
import { MovablePanel } from "../../widgets/MovablePanel";
import { ShareDialog, ShareIcon } from "../../sharing/ShareControls";
import { isSharedByMe, isSharedWithMe, type ShareTarget } from "../../sharing/shareRecords";
import { inferEnergy, titleFingerprint } from "../energy";
import { applyOverlay, splitOverlayPatch, useOverlayMap, useOverlayWriter } from "../overlays";
import { nextOccurrence, splitSeries } from "../recurrence";
import { todayKey, type Task } from "../taskRecord";
import { parentOf, stepsOf } from "../taskWindows";
import { RecurringScopeDialog } from "./TaskDialogs";
import { TaskForm } from "./TaskForm";

const SCOPE_FIELDS: (keyof Task)[] = [
  "title",
  "description",
  "scheduledStart",
  "estimatedMinutes",
  "recurrence",
  "energyLevel",
  "scheduleFlexibility",
];
const touchesScope = (patch: Partial<Task>) => SCOPE_FIELDS.some((field) => field in patch);

interface Props {
  task: Task;
  tasks: readonly Task[];
  onChange: (patch: Partial<Task>) => void;
  onClose: () => void;
  onDelete: () => void;
  onCreateSubtask: (title: string, parentId: string) => void;
  onCycleStatus: (task: Task) => void;
  onDeleteSubtask: (id: string) => void;
  onOpenTask: (id: string) => void;
  openedOccurrenceDate?: string;
  skipInitialRecurringGate?: boolean;
  onSplitRecurring: (originalPatch: Partial<Task>, futureTask: Task) => void;
}

export function TaskPanel({
  task,
  tasks,
  onChange,
  onClose,
  onDelete,
  onCreateSubtask,
  onCycleStatus,
  onDeleteSubtask,
  onOpenTask,
  openedOccurrenceDate,
  skipInitialRecurringGate,
  onSplitRecurring,
}: Props) {
  const overlays = useOverlayMap();
  const writeOverlay = useOverlayWriter();
  const menu = useContextMenuController();
  const effective = useMemo(() => applyOverlay(task, overlays), [task, overlays]);
  const commitRef = useRef<(() => void) | null>(null);
  const [held, setHeld] = useState<Partial<Task> | null>(null);
  const scopeAsked = useRef(!!skipInitialRecurringGate);
  const parent = task.parentId ? parentOf(tasks, task) : undefined;
  const steps = useMemo(() => (task.parentId ? null : stepsOf(tasks, task.id)), [tasks, task.id, task.parentId]);

  const applyToTask = (patch: Partial<Task>) => {
    if (Object.keys(patch).length === 0) return;
    if (task.recurrence && touchesScope(patch) && !scopeAsked.current) {
      setHeld((current) => ({ ...current, ...patch }));
      return;
    }
    onChange(patch);
  };

  const route = (patch: Partial<Task>) => {
    if (task.share) {
      const { overlayPatch, taskPatch } = splitOverlayPatch(patch);
      writeOverlay(task.id, overlayPatch);
      applyToTask(taskPatch);
    } else {
      applyToTask(patch);
    }
  };

  // The effort follows the title: each new wording is estimated again, and only the latest answer counts.
  const routeRef = useRef(route);
  routeRef.current = route;
  const energyRef = useRef(effective.energyLevel);
  energyRef.current = effective.energyLevel;
  const inferredFingerprint = useRef(titleFingerprint(task.title));
  const latestInference = useRef(0);
  useEffect(() => {
    const fingerprint = titleFingerprint(task.title);
    if (fingerprint === inferredFingerprint.current) return;
    inferredFingerprint.current = fingerprint;
    const request = ++latestInference.current;
    void inferEnergy(task.title).then(({ energyLevel }) => {
      if (request === latestInference.current && energyLevel !== energyRef.current) routeRef.current({ energyLevel });
    });
  }, [task.title]);
  useEffect(
    () => () => {
      latestInference.current = -1;
    },
    [],
  );

  const [sharing, setSharing] = useState(false);
  const [moving, setMoving] = useState(false);
  const shareTarget = useMemo((): ShareTarget => {
    let list: ShareTarget["list"];
    if (steps && steps.length > 0) list = { kind: "list", stepCount: steps.length };
    else if (task.parentId) {
      const parentShared = parent && (isSharedWithMe(parent) || isSharedByMe(parent));
      list = { kind: "step", sharedListTitle: parentShared ? parent.title || t("tasks:form.untitled") : undefined };
    }
    return {
      collection: "tasks",
      objectId: task.id,
      title: task.title,
      noun: "task",
      share: task.share,
      sharedWith: task.sharedWith,
      list,
    };
  }, [task.id, task.title, task.share, task.sharedWith, task.parentId, steps, parent]);

  const close = () => {
    commitRef.current?.();
    onClose();
  };

  const applyHeldToSeries = () => {
    scopeAsked.current = true;
    if (held) onChange(held);
    setHeld(null);
  };

  const applyHeldToFuture = () => {
    scopeAsked.current = true;
    const from = openedOccurrenceDate ?? nextOccurrence(task, todayKey());
    const split = from ? splitSeries(task, from) : null;
    if (!split) {
      if (held) onChange(held);
    } else {
      onSplitRecurring(split.originalPatch, { ...split.futureTask, ...held, updatedAt: Date.now() });
    }
    setHeld(null);
  };

  const controls = (
    <button
      type="button"
      className="icon-button"
      aria-label={t("tasks:panel.moreOptions")}
      title={t("tasks:panel.moreOptions")}
      onClick={(event) => {
        const box = event.currentTarget.getBoundingClientRect();
        menu.openAt(
          { clientX: box.left, clientY: box.bottom + 4, preventDefault: () => {}, stopPropagation: () => {} },
          {
            getContextMenuItems: () => [
              {
                id: "share",
                label: t(task.share ? "tasks:panel.sharing" : "tasks:panel.share"),
                icon: <ShareIcon />,
                onSelect: () => setSharing(true),
              },
              { id: "move", label: t("tasks:panel.moveToFolder"), icon: <FolderIcon />, onSelect: () => setMoving(true) },
              { id: "separator", type: "separator" },
              { id: "delete", label: t("tasks:panel.deleteTask"), danger: true, onSelect: onDelete },
            ],
          },
        );
      }}
    >
      <MoreIcon />
    </button>
  );

  const footer = (
    <>
      <span>{t("tasks:panel.filed", { date: formatDate(task.createdAt, { day: "numeric", month: "short", year: "numeric" }) })}</span>
      <span>{t("tasks:panel.lastEdit", { date: formatDate(task.updatedAt, { day: "numeric", month: "short", year: "numeric" }) })}</span>
    </>
  );

  return (
    <MovablePanel
      ariaLabel={t("tasks:panel.taskDetail")}
      storageKey="zintra.taskPanel.offset"
      onClose={close}
      controls={controls}
      footer={footer}
      testId="task-panel"
    >
      {parent && (
        <button type="button" className="task-panel__parent" onClick={() => onOpenTask(parent.id)}>
          ↖ {parent.title || t("tasks:form.untitled")}
        </button>
      )}
      <TaskForm
        key={task.id}
        task={effective}
        tasks={tasks}
        onChange={route}
        titleWrite="deferred"
        commitRef={commitRef}
        noteDebounceMs={250}
        onToggleStatus={() => onCycleStatus(openedOccurrenceDate ? { ...task, occurrenceDate: openedOccurrenceDate } : task)}
        steps={
          steps
            ? {
                mode: "live",
                steps,
                onAdd: (title) => onCreateSubtask(title, task.id),
                onToggle: (step) => onCycleStatus(step),
                onRemove: onDeleteSubtask,
                onOpen: onOpenTask,
              }
            : undefined
        }
      />
      <ShareDialog target={shareTarget} open={sharing} onClose={() => setSharing(false)} />
      <MoveToFolderDialog open={moving} section="task" itemId={task.id} itemLabel={task.title} onClose={() => setMoving(false)} />
      <RecurringScopeDialog open={held !== null} onSeries={applyHeldToSeries} onFuture={applyHeldToFuture} onCancel={() => setHeld(null)} />
    </MovablePanel>
  );
}
