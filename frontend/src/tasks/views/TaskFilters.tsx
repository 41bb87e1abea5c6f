// The filter button of the Tasks page and its popover.
import { useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import { classNames } from "../../widgets/classNames";
import { RadioGroup } from "../../widgets/RadioGroup";
import { PopoverDialog } from "../../widgets/PopoverDialog";
import type { Category } from "../categories";
import type { StatusFilter, TaskSort } from "../taskWindows";

export interface FilterState {
  status: StatusFilter;
  category: string;
  tag: string;
  sort: TaskSort;
}

interface Props {
  value: FilterState;
  onChange: (patch: Partial<FilterState>) => void;
  categories: readonly Category[];
  /** Every tag among the tasks, gathered when asked (once the filters open). */
  tags: () => readonly string[];
}

function Options<T extends string>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: T;
  options: { value: T; label: string; dot?: string }[];
  onChange: (value: T) => void;
}) {
  return (
    <div className="filters__section">
      <div className="field__label">{label}</div>
      <RadioGroup
        className="filters__options"
        label={label}
        options={options}
        value={options.find((option) => option.value === value)}
        onChange={(option) => onChange(option.value)}
        keyOf={(option) => option.value}
        optionClass="filter-option"
      >
        {(option) => (
          <>
            {option.dot && <span className={`cat-dot cat--${option.dot}`} />}
            {option.label}
          </>
        )}
      </RadioGroup>
    </div>
  );
}

export function TaskFilters({ value, onChange, categories, tags }: Props) {
  const triggerRef = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  const setCount = [value.status !== "all", value.category !== "all", value.tag !== "all"].filter(Boolean).length;
  const tagChoices = open ? tags() : [];
  return (
    <>
      <button
        ref={triggerRef}
        type="button"
        className={classNames("pill-button", (open || setCount > 0) && "pill-button--filled")}
        aria-expanded={open}
        data-testid="tasks-filters"
        onClick={() => setOpen(!open)}
      >
        {setCount > 0 ? t("tasks:page.filtersCount", { count: setCount }) : t("tasks:page.filters")}
      </button>
      <PopoverDialog
        open={open}
        anchorRef={triggerRef}
        onClose={() => setOpen(false)}
        label={t("tasks:page.taskFilters")}
        className="filters"
        width={280}
        align="right"
        dismiss={{ ignoreSelector: ".select__list" }}
        testId="tasks-filters-popover"
      >
        <Options
          label={t("tasks:page.status")}
          value={value.status}
          onChange={(status) => onChange({ status })}
          options={[
            { value: "all", label: t("tasks:page.all") },
            { value: "todo", label: t("tasks:page.open") },
            { value: "done", label: t("tasks:page.closed") },
          ]}
        />
        {categories.length > 0 && (
          <Options
            label={t("tasks:page.category")}
            value={value.category}
            onChange={(category) => onChange({ category })}
            options={[
              { value: "all", label: t("tasks:page.any") },
              { value: "none", label: t("tasks:page.uncategorized") },
              ...categories.map((category) => ({ value: category.id, label: category.name.toLowerCase(), dot: category.color })),
            ]}
          />
        )}
        {tagChoices.length > 0 && (
          <label className="filters__section">
            <span className="field__label">{t("tasks:page.tag")}</span>
            <select className="select-native" value={value.tag} onChange={(event) => onChange({ tag: event.target.value })}>
              <option value="all">{t("tasks:page.anyTag")}</option>
              {tagChoices.map((tag) => (
                <option key={tag} value={tag}>
                  #{tag}
                </option>
              ))}
            </select>
          </label>
        )}
        <Options
          label={t("tasks:page.sort")}
          value={value.sort}
          onChange={(sort) => onChange({ sort })}
          options={[
            { value: "due", label: t("tasks:page.sortSchedule") },
            { value: "created", label: t("tasks:page.sortCreated") },
          ]}
        />
      </PopoverDialog>
    </>
  );
}
