// The task form: the title, a note, the steps and a row of property chips.
// The panel edits an existing task with it; the composer a new draft.
import { useEffect, useRef, useState, type MutableRefObject } from "react";
import { t } from "../../appearance/i18n";
import { MarkdownField } from "../../notes/MarkdownField";
import { ShareIcon } from "../../sharing/ShareControls";
import { classNames } from "../../widgets/classNames";
import { createPortal } from "react-dom";
import { useDismiss } from "../../widgets/dismiss";
import { usePopoverPosition } from "../../widgets/popover";
import { useCategories } from "../categories";
import { shareLabel, type Task } from "../taskRecord";
import { isClosed, progressOf } from "../taskWindows";
import { CategorySelect } from "./chips/CategorySelect";
import { AutoCompleteSelect, EffortSelect, FlexibilitySelect, LabelsPicker, ListSelect } from "./chips/PropertySelects";
import { ReminderControls } from "./chips/ReminderControls";
import { RepeatControls } from "./chips/RepeatControls";
import { WhenPicker } from "./chips/WhenPicker";
import { ProgressRing } from "../../widgets/ProgressRing";

export type StepsProp =
  | { mode: "draft"; titles: string[]; onAdd: (title: string) => void; onRemove: (index: number) => void }
  | {
      mode: "live";
      steps: Task[];
      onAdd: (title: string) => void;
      onToggle: (step: Task) => void;
      onRemove: (id: string) => void;
      onOpen: (id: string) => void;
    };

type Property = "list" | "reminders" | "flexibility" | "autoComplete" | "effort" | "labels";
const PROPERTIES: Property[] = ["list", "reminders", "flexibility", "autoComplete", "effort", "labels"];

function shownByTask(task: Task, property: Property): boolean {
  switch (property) {
    case "list":
      return !!task.parentId;
    case "reminders":
      return !!task.reminders;
    case "flexibility":
      return task.scheduleFlexibility === "fixed";
    case "autoComplete":
      return !!task.autoCompleteOnEnd;
    case "effort":
      return task.energyLevel !== "medium";
    case "labels":
      return task.tags.length > 0;
  }
}

interface Props {
  task: Task;
  onChange: (patch: Partial<Task>) => void;
  steps?: StepsProp;
  tasks: readonly Task[];
  titleWrite?: "live" | "deferred";
  commitRef?: MutableRefObject<(() => void) | null>;
  autoFocusTitle?: boolean;
  titlePlaceholder?: string;
  onToggleStatus?: () => void;
  noteDebounceMs?: number;
}

function StepField({ onAdd, onClose }: { onAdd: (title: string) => void; onClose: () => void }) {
  const [text, setText] = useState("");
  return (
    <input
      className="task-form__step-field"
      data-step-field
      data-own-escape={text === "" ? true : undefined}
      data-testid="task-step-field"
      autoFocus
      value={text}
      placeholder={t("tasks:form.subtaskPlaceholder")}
      onChange={(event) => setText(event.target.value)}
      onKeyDown={(event) => {
        if (event.key === "Enter") {
          event.preventDefault();
          event.stopPropagation();
          if (text.trim()) onAdd(text.trim());
          setText("");
        } else if (event.key === "Escape" && text === "") {
          event.preventDefault();
          event.stopPropagation();
          onClose();
        }
      }}
      onBlur={() => {
        if (text.trim()) onAdd(text.trim());
        onClose();
      }}
    />
  );
}

function MoreProperties({ hidden, onAdd }: { hidden: Property[]; onAdd: (property: Property) => void }) {
  const triggerRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState(false);
  useDismiss([triggerRef, menuRef], open, () => setOpen(false));
  const style = usePopoverPosition(open, triggerRef, menuRef, { width: 196 });
  return (
    <>
      <button ref={triggerRef} type="button" className="prop-chip prop-chip--more" aria-expanded={open} onClick={() => setOpen(!open)}>
        {t("tasks:form.moreProperties")}
      </button>
      {open &&
        createPortal(
          <div ref={menuRef} className="popover prop-menu" style={style} role="menu" data-arrows="vertical">
            {hidden.map((property) => (
              <button
                key={property}
                type="button"
                role="menuitem"
                className="context-menu__item"
                autoFocus={property === hidden[0]}
                onClick={() => {
                  setOpen(false);
                  onAdd(property);
                }}
              >
                {t(`tasks:form.${property}`)}
              </button>
            ))}
          </div>,
          document.body,
        )}
    </>
  );
}

export function TaskForm({
  task,
  onChange,
  steps,
  tasks,
  titleWrite = "live",
  commitRef,
  autoFocusTitle,
  titlePlaceholder,
  onToggleStatus,
  noteDebounceMs = 0,
}: Props) {
  const categories = useCategories();
  const [title, setTitle] = useState(task.title);
  const [noteOpen, setNoteOpen] = useState(task.description.trim() !== "");
  const [stepFieldOpen, setStepFieldOpen] = useState(false);
  const [added, setAdded] = useState<Property[]>([]);
  const storedTitle = useRef(task.title);

  useEffect(() => {
    if (task.title !== storedTitle.current) {
      storedTitle.current = task.title;
      setTitle(task.title);
    }
  }, [task.title]);

  const commitTitle = () => {
    const trimmed = title.trim();
    if (trimmed !== task.title) {
      storedTitle.current = trimmed;
      onChange({ title: trimmed });
    }
  };
  if (commitRef) commitRef.current = titleWrite === "deferred" ? commitTitle : null;

  const closed = isClosed(task);
  const liveSteps = steps?.mode === "live" ? steps.steps : null;
  const progress = liveSteps ? progressOf(liveSteps) : null;
  const shown = PROPERTIES.filter((property) => shownByTask(task, property) || added.includes(property));
  const hidden = PROPERTIES.filter((property) => !shown.includes(property));
  const category = categories.find((item) => item.id === task.categoryId);

  return (
    <div className="task-form" data-testid="task-form">
      <div className="task-form__head" data-region data-arrows="horizontal">
        {onToggleStatus && progress && progress.total > 0 ? (
          <button
            type="button"
            className="task-form__status"
            aria-label={closed ? t("tasks:form.markListTodo") : t("tasks:form.markWholeListDone")}
            onClick={onToggleStatus}
          >
            <ProgressRing done={progress.done} total={progress.total} size={24} />
          </button>
        ) : onToggleStatus ? (
          <button
            type="button"
            className={classNames("task-check task-check--lg", closed && "is-closed")}
            aria-label={closed ? t("tasks:form.markTodo") : t("tasks:form.markDone")}
            aria-pressed={closed}
            onClick={onToggleStatus}
          />
        ) : (
          <span className="task-check task-check--lg task-check--placeholder" aria-hidden="true" />
        )}
        <input
          className={classNames("task-form__title", closed && "is-closed")}
          data-testid="task-title"
          data-own-escape={titleWrite === "deferred" && title !== task.title ? true : undefined}
          aria-label={t("tasks:form.title")}
          value={title}
          autoFocus={autoFocusTitle}
          placeholder={titlePlaceholder ?? t("tasks:form.whatNeedsDoing")}
          onChange={(event) => {
            setTitle(event.target.value);
            if (titleWrite === "live") {
              storedTitle.current = event.target.value;
              onChange({ title: event.target.value });
            }
          }}
          onBlur={() => titleWrite === "deferred" && commitTitle()}
          onKeyDown={(event) => {
            if (event.key === "Enter" && titleWrite === "deferred") {
              event.preventDefault();
              commitTitle();
            } else if (event.key === "Escape" && titleWrite === "deferred" && title !== task.title) {
              event.preventDefault();
              event.stopPropagation();
              setTitle(task.title);
            }
          }}
        />
      </div>

      {title.trim() !== "" && (
        <div className="task-form__content" data-region data-arrows="vertical">
          {noteOpen && (
            <MarkdownField
              value={task.description}
              seamless
              hideToolbar
              testId="task-note"
              autoFocus={task.description === ""}
              placeholder={t("tasks:form.notesPlaceholder")}
              debounceMs={noteDebounceMs}
              onChange={(description) => onChange({ description })}
              onBlur={(text) => text.trim() === "" && setNoteOpen(false)}
            />
          )}
          {progress && progress.total > 0 && (
            <div className="task-form__progress">
              <span>{t("tasks:form.stepsDone", { ...progress })}</span>
              <span className="task-form__progress-bar">
                <span style={{ width: `${(progress.done / progress.total) * 100}%` }} />
              </span>
            </div>
          )}
          {steps?.mode === "draft" &&
            steps.titles.map((stepTitle, index) => (
              <div key={`${index}-${stepTitle}`} className="task-step">
                <span className="task-check task-check--sm task-check--placeholder" aria-hidden="true" />
                <span className="task-step__title">{stepTitle}</span>
                <button
                  type="button"
                  className="task-step__remove"
                  aria-label={t("tasks:form.removeStep", { title: stepTitle })}
                  onClick={() => steps.onRemove(index)}
                >
                  ×
                </button>
              </div>
            ))}
          {steps?.mode === "live" &&
            steps.steps.map((step) => {
              const stepTitle = step.title || t("tasks:form.untitled");
              return (
                <div key={step.id} className="task-step" data-arrows="horizontal">
                  <button
                    type="button"
                    className={classNames("task-check task-check--sm", isClosed(step) && "is-closed")}
                    aria-label={isClosed(step) ? t("tasks:form.markTodo") : t("tasks:form.markDone")}
                    aria-pressed={isClosed(step)}
                    onClick={() => steps.onToggle(step)}
                  />
                  <button
                    type="button"
                    className={classNames("task-step__title", isClosed(step) && "is-closed")}
                    aria-label={t("tasks:form.openStep", { title: stepTitle })}
                    onClick={() => steps.onOpen(step.id)}
                  >
                    {stepTitle}
                    {shareLabel(step) && (
                      <span className="task-step__share" title={shareLabel(step) ?? undefined}>
                        <ShareIcon size={12} />
                      </span>
                    )}
                  </button>
                  <button
                    type="button"
                    className="task-step__remove"
                    aria-label={t("tasks:form.removeStep", { title: stepTitle })}
                    onClick={() => steps.onRemove(step.id)}
                  >
                    ×
                  </button>
                </div>
              );
            })}
          {steps && stepFieldOpen && <StepField onAdd={steps.onAdd} onClose={() => setStepFieldOpen(false)} />}
          <div className="task-form__adders" data-arrows="horizontal">
            {!noteOpen && (
              <button type="button" className="task-form__adder" onClick={() => setNoteOpen(true)}>
                + {t("tasks:form.addNote")}
              </button>
            )}
            {steps && !stepFieldOpen && (
              <button type="button" className="task-form__adder" data-testid="task-add-step" onClick={() => setStepFieldOpen(true)}>
                + {t("tasks:form.addSubtask")}
              </button>
            )}
          </div>
        </div>
      )}

      <div className="task-form__chips" data-region data-arrows="horizontal">
        <WhenPicker task={task} onChange={onChange} />
        <CategorySelect task={task} categories={categories} onChange={onChange} />
        <RepeatControls task={task} onChange={onChange} />
        {shown.includes("list") && <ListSelect task={task} tasks={tasks} onChange={onChange} />}
        {shown.includes("reminders") && <ReminderControls task={task} category={category} onChange={onChange} />}
        {shown.includes("flexibility") && <FlexibilitySelect task={task} onChange={onChange} />}
        {shown.includes("autoComplete") && <AutoCompleteSelect task={task} onChange={onChange} />}
        {shown.includes("effort") && <EffortSelect task={task} onChange={onChange} />}
        {shown.includes("labels") && <LabelsPicker task={task} onChange={onChange} />}
        {hidden.length > 0 && <MoreProperties hidden={hidden} onAdd={(property) => setAdded((list) => [...list, property])} />}
      </div>
    </div>
  );
}
