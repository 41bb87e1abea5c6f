// The quick window's to-do list: today's open tasks, checked off or added
// without leaving the window.
import { useMemo } from "react";
import { t } from "../appearance/i18n";
import { requestPage } from "../frame/navigation";
import { useTasks } from "../tasks/taskStore";
import { classNames } from "../widgets/classNames";
import { Icon } from "../widgets/icons";
import { InputRow, shrinkInput, WindowButtons, type QuickViewProps } from "./QuickChrome";
import { rowTag, todoRows } from "./quickModules";

interface Props extends QuickViewProps {
  onBack(): void;
}

export function QuickTodosView({ input, inputRef, setInput, onBack, onHide }: Props) {
  const { tasks, loaded, create, update } = useTasks();
  const rows = useMemo(() => todoRows(tasks), [tasks]);
  const left = rows.filter((task) => task.status !== "done").length;
  const add = () => {
    const title = input.trim();
    if (title === "") return;
    create({ title });
    setInput("");
    shrinkInput(inputRef);
  };
  return (
    <section className="quick-view" data-testid="quick-todos-view">
      <header className="quick-header">
        <button type="button" className="quick-back" onClick={onBack}>
          <Icon name="back" size={14} /> {t("quick:todos.back")}
        </button>
        <div className="quick-heading">
          <strong>
            {t("quick:todos.title")} <span className="quick-meta">{t("quick:todos.left", { count: left })}</span>
          </strong>
          <span className="quick-subtitle">{t("quick:todos.subtitle")}</span>
        </div>
        <WindowButtons onHide={onHide} />
      </header>
      <div className="quick-body">
        {loaded && rows.length === 0 ? (
          <p className="quick-empty">{t("quick:todos.empty")}</p>
        ) : (
          <ul className="quick-todos">
            {rows.map((task) => {
              const done = task.status === "done";
              const tag = rowTag(task);
              return (
                <li key={task.id} className={classNames("quick-todo", done && "is-done")} data-testid="quick-todo">
                  <input
                    type="checkbox"
                    checked={done}
                    aria-label={done ? t("quick:todos.markNotDone") : t("quick:todos.markDone")}
                    onChange={() => update(task.id, { status: done ? "todo" : "done" })}
                  />
                  <button type="button" className="quick-todo-title" onClick={() => requestPage({ page: "tasks", taskId: task.id })}>
                    {task.title || t("quick:todos.untitled")}
                  </button>
                  {tag && <span className={classNames("quick-tag", tag.warning && "is-warning")}>{tag.text}</span>}
                </li>
              );
            })}
          </ul>
        )}
      </div>
      <InputRow
        inputRef={inputRef}
        value={input}
        placeholder={t("quick:todos.add")}
        testId="quick-todo-input"
        chip={{ label: t("quick:todos.chip"), title: t("quick:todos.backToChat"), onClick: onBack }}
        onChange={setInput}
        onSubmit={add}
      />
    </section>
  );
}
