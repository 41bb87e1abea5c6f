// The composer of new tasks: the task form in draft mode on a movable panel.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { MovablePanel } from "../../widgets/MovablePanel";
import { makeTask, normalizeTask, type Task } from "../taskRecord";
import { TaskForm } from "./TaskForm";

interface Props {
  tasks: readonly Task[];
  /** `effortPicked`: the user chose the effort in the form, so it is not to be guessed. */
  onSubmit: (draft: Task, stepTitles: string[], effortPicked: boolean) => void;
  onClose: () => void;
  initial?: Partial<Task>;
}

/** Enter submits, except where Enter belongs to what is being typed. */
function submitsOnEnter(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return true;
  if (target instanceof HTMLTextAreaElement || target.isContentEditable || target.hasAttribute("data-step-field")) return false;
  return !target.closest(".prop-popover, .popover");
}

export function TaskComposer({ tasks, onSubmit, onClose, initial }: Props) {
  const [draft, setDraft] = useState(() => makeTask({ title: "", ...initial }));
  const [stepTitles, setStepTitles] = useState<string[]>([]);
  const [effortPicked, setEffortPicked] = useState(false);
  const ready = draft.title.trim() !== "";
  const submit = () => {
    if (!ready) return;
    onSubmit({ ...draft, title: draft.title.trim() }, stepTitles, effortPicked);
  };
  return (
    <MovablePanel
      ariaLabel={t("tasks:panel.newTask")}
      storageKey="zintra.taskComposer.offset"
      onClose={onClose}
      testId="task-composer"
      onKeyDown={(event) => {
        if (event.key === "Enter" && !event.shiftKey && submitsOnEnter(event.target)) {
          event.preventDefault();
          submit();
        }
      }}
      footer={
        <button
          type="button"
          className="button button--primary composer-add"
          disabled={!ready}
          // Keeps the focus where it is, so that a field closing on blur does not move the button away from the pointer.
          onMouseDown={(event) => event.preventDefault()}
          onClick={submit}
          data-testid="composer-add"
        >
          {t("tasks:panel.add")}
        </button>
      }
    >
      <TaskForm
        task={draft}
        tasks={tasks}
        autoFocusTitle
        onChange={(patch) => {
          if ("energyLevel" in patch) setEffortPicked(true);
          setDraft((current) => normalizeTask({ ...current, ...patch }));
        }}
        steps={{
          mode: "draft",
          titles: stepTitles,
          onAdd: (title) => setStepTitles((list) => [...list, title]),
          onRemove: (index) => setStepTitles((list) => list.filter((_, i) => i !== index)),
        }}
      />
    </MovablePanel>
  );
}
