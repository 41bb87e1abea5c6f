import { t } from "../../../appearance/i18n";
import { requestPage } from "../../../frame/navigation";
import type { Category } from "../../categories";
import type { Task } from "../../taskRecord";
import { CategoryIcon, PencilIcon } from "../../../widgets/icons";
import { ChipPopover } from "./ChipPopover";

function openCategorySettings(intent: string): void {
  requestPage({ page: "settings", settingsSection: "categories", categoryIntent: intent });
}

export function CategorySelect({
  task,
  categories,
  onChange,
}: {
  task: Task;
  categories: Category[];
  onChange: (patch: Partial<Task>) => void;
}) {
  const current = categories.find((category) => category.id === task.categoryId);
  const label = current ? current.name : t("tasks:category.uncategorized");
  return (
    <ChipPopover
      label={label}
      ariaLabel={label}
      width={240}
      testId="chip-category"
      tone={current ? `cat-${current.color}` : undefined}
      icon={<CategoryIcon icon={current?.icon ?? "tag"} size={14} />}
    >
      {(close) => (
        <div className="choice-list" role="listbox" data-arrows="vertical">
          <button
            type="button"
            role="option"
            aria-selected={!current}
            className="choice-list__item"
            onClick={() => {
              onChange({ categoryId: undefined });
              close();
            }}
          >
            <span className="cat-dot cat-dot--none" />
            <span>{t("tasks:category.uncategorized")}</span>
            {!current && <span className="choice-list__check">✓</span>}
          </button>
          {categories.map((category) => (
            <div key={category.id} className="choice-list__row" data-arrows="horizontal">
              <button
                type="button"
                role="option"
                aria-selected={category.id === current?.id}
                className="choice-list__item"
                onClick={() => {
                  onChange({ categoryId: category.id });
                  close();
                }}
              >
                <span className={`cat-chip cat--${category.color}`}>
                  <CategoryIcon icon={category.icon} size={13} />
                </span>
                <span>{category.name}</span>
                {category.id === current?.id && <span className="choice-list__check">✓</span>}
              </button>
              <button
                type="button"
                className="choice-list__edit"
                aria-label={t("tasks:category.edit", { name: category.name })}
                onClick={() => {
                  close();
                  openCategorySettings(category.id);
                }}
              >
                <PencilIcon size={14} />
              </button>
            </div>
          ))}
          <button
            type="button"
            className="choice-list__item choice-list__item--create"
            onClick={() => {
              close();
              openCategorySettings("new");
            }}
          >
            {t("tasks:category.newCategory")}
          </button>
        </div>
      )}
    </ChipPopover>
  );
}
