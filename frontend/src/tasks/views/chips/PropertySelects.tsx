// The smaller property chips: list, schedule flexibility, auto-complete, effort and labels.
import { t } from "../../../appearance/i18n";
import { TagInput } from "../../../widgets/TagInput";
import { energyLabel, ENERGY_LEVELS, type EnergyLevel, type Task } from "../../taskRecord";
import { allLists, hasSteps } from "../../taskWindows";
import { ChipPopover, ChoiceList } from "./ChipPopover";

type Change = (patch: Partial<Task>) => void;

export function ListSelect({ task, tasks, onChange }: { task: Task; tasks: readonly Task[]; onChange: Change }) {
  const lists = allLists(tasks).filter((entry) => entry.task.id !== task.id);
  const parent = task.parentId;
  const current = lists.find((entry) => entry.task.id === parent);
  const label = current
    ? current.task.title || t("tasks:list.untitledList")
    : parent
      ? t("tasks:list.unavailable")
      : t("tasks:list.noList");
  return (
    <ChipPopover
      label={label}
      ariaLabel={`${t("tasks:form.list")}: ${label}`}
      width={260}
      testId="chip-list"
      icon={<span aria-hidden="true">☰</span>}
    >
      {(close) => {
        if (task.recurrence) return <p className="prop-popover__note">{t("tasks:list.repeatingNote")}</p>;
        const choose = (id: string) => {
          onChange({ parentId: id === "" ? undefined : id });
          close();
        };
        const options = hasSteps(tasks, task.id)
          ? [{ value: "", label: t("tasks:list.noList") }]
          : [
              { value: "", label: t("tasks:list.noList") },
              ...lists.map((entry) => ({ value: entry.task.id, label: entry.task.title || t("tasks:list.untitledList") })),
              ...(parent && !current ? [{ value: parent, label: t("tasks:list.unavailable") }] : []),
            ];
        return <ChoiceList value={parent ?? ""} options={options} onChoose={choose} />;
      }}
    </ChipPopover>
  );
}

export function FlexibilitySelect({ task, onChange }: { task: Task; onChange: Change }) {
  const label = t(`tasks:flexibility.${task.scheduleFlexibility}`);
  return (
    <ChipPopover label={label} ariaLabel={`${t("tasks:form.flexibility")}: ${label}`} width={200} testId="chip-flexibility">
      {(close) => (
        <ChoiceList
          value={task.scheduleFlexibility}
          options={(["flexible", "fixed"] as const).map((value) => ({ value, label: t(`tasks:flexibility.${value}`) }))}
          onChoose={(scheduleFlexibility) => {
            onChange({ scheduleFlexibility });
            close();
          }}
        />
      )}
    </ChipPopover>
  );
}

export function AutoCompleteSelect({ task, onChange }: { task: Task; onChange: Change }) {
  const value = task.autoCompleteOnEnd ? "on" : "off";
  const label = t(`tasks:autoComplete.${value}`);
  return (
    <ChipPopover label={label} ariaLabel={`${t("tasks:form.autoComplete")}: ${label}`} width={220} testId="chip-autocomplete">
      {(close) => (
        <ChoiceList
          value={value}
          options={(["off", "on"] as const).map((option) => ({ value: option, label: t(`tasks:autoComplete.${option}`) }))}
          onChoose={(choice) => {
            onChange({ autoCompleteOnEnd: choice === "on" ? true : undefined });
            close();
          }}
        />
      )}
    </ChipPopover>
  );
}

export function EffortSelect({ task, onChange }: { task: Task; onChange: Change }) {
  const label = energyLabel(task.energyLevel);
  return (
    <ChipPopover
      label={label}
      ariaLabel={`${t("tasks:form.effort")}: ${label}`}
      width={200}
      testId="chip-effort"
      tone={`energy-${task.energyLevel}`}
    >
      {(close) => (
        <ChoiceList
          value={task.energyLevel}
          options={ENERGY_LEVELS.map((value: EnergyLevel) => ({ value, label: energyLabel(value) }))}
          onChoose={(energyLevel) => {
            onChange({ energyLevel });
            close();
          }}
        />
      )}
    </ChipPopover>
  );
}

export function LabelsPicker({ task, onChange }: { task: Task; onChange: Change }) {
  const label =
    task.tags.length === 0
      ? t("tasks:labels.none")
      : task.tags.length === 1
        ? t("tasks:labels.one", { tag: task.tags[0] })
        : t("tasks:labels.many", { count: task.tags.length });
  return (
    <ChipPopover label={label} ariaLabel={`${t("tasks:form.labels")}: ${label}`} width={260} testId="chip-labels">
      {() => <TagInput tags={task.tags} onChange={(tags) => onChange({ tags })} placeholder={t("tasks:labels.placeholder")} autoFocus />}
    </ChipPopover>
  );
}
