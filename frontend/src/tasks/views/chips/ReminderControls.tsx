import { useState, type ReactNode } from "react";
import { t } from "../../../appearance/i18n";
import { classNames } from "../../../widgets/classNames";
import { BellIcon } from "../../../widgets/icons";
import type { Category } from "../../categories";
import { defaultReminders } from "../../recurrence";
import { normalizeReminders, type Task, type TaskReminders } from "../../taskRecord";
import { offsetLabel, readReminderDefaults } from "../../reminderRules";
import { ReminderOffsetsEditor } from "../ReminderOffsetsEditor";
import { ChipPopover } from "./ChipPopover";

export function remindersChipText(reminders: TaskReminders): string {
  const lead =
    reminders.leadMinutes === null
      ? t("tasks:reminder.defaultReminders")
      : reminders.leadMinutes.length === 0
        ? t("tasks:reminder.noLeadReminders")
        : reminders.leadMinutes.map(offsetLabel).join(", ");
  const escalate = reminders.escalateEveryMinutes;
  if (escalate === null) return lead;
  return `${lead} · ${escalate > 0 ? t("tasks:reminder.repeatEvery", { n: escalate }) : t("tasks:reminder.noRepeat")}`;
}

function Section({
  title,
  summary,
  initiallyOpen,
  children,
}: {
  title: string;
  summary?: string;
  initiallyOpen?: boolean;
  children: ReactNode;
}) {
  const [open, setOpen] = useState(!!initiallyOpen);
  return (
    <section className="reminder-section">
      <button type="button" className="reminder-section__head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span>{title}</span>
        {!open && summary && <span className="reminder-section__summary">{summary}</span>}
        <span className="reminder-section__chevron" aria-hidden="true">
          {open ? "−" : "+"}
        </span>
      </button>
      {open && <div className="reminder-section__body">{children}</div>}
    </section>
  );
}

function Choice({ options }: { options: { label: string; active: boolean; onSelect: () => void }[] }) {
  return (
    <div className="segmented" role="radiogroup" data-arrows="horizontal">
      {options.map((option) => (
        <button
          key={option.label}
          type="button"
          role="radio"
          aria-checked={option.active}
          className={classNames("segmented__option", option.active && "is-active")}
          onClick={option.onSelect}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}

function ReminderBody({ task, category, onChange }: { task: Task; category?: Category; onChange: (patch: Partial<Task>) => void }) {
  const reminders = task.reminders ?? defaultReminders();
  const globalOffsets = readReminderDefaults().offsetsMinutes;
  const send = (change: Partial<TaskReminders>) => onChange({ reminders: normalizeReminders({ ...reminders, ...change }) });
  const escalate = reminders.escalateEveryMinutes;
  const escalationSummary =
    escalate === 0
      ? t("tasks:reminder.off")
      : escalate === null
        ? t("tasks:reminder.category")
        : t("tasks:reminder.everyNm", { n: escalate });
  const style = reminders.style ?? category?.style ?? "nudge";
  return (
    <div className="reminder-controls">
      <Section title={t("tasks:reminder.beforeDue")} initiallyOpen>
        <Choice
          options={[
            { label: t("tasks:reminder.useDefault"), active: reminders.leadMinutes === null, onSelect: () => send({ leadMinutes: null }) },
            {
              label: t("tasks:reminder.custom"),
              active: reminders.leadMinutes !== null,
              onSelect: () => send({ leadMinutes: reminders.leadMinutes ?? globalOffsets }),
            },
          ]}
        />
        {reminders.leadMinutes === null ? (
          <p className="reminder-controls__note">
            {t("tasks:reminder.usesGlobal", {
              labels: globalOffsets.length ? globalOffsets.map(offsetLabel).join(", ") : t("tasks:reminder.none"),
            })}
          </p>
        ) : (
          <ReminderOffsetsEditor
            value={reminders.leadMinutes}
            onChange={(leadMinutes) => send({ leadMinutes })}
            allowEmpty
            defaults={globalOffsets}
            showTitle={false}
            description={t("tasks:reminder.leadTimesForTask")}
          />
        )}
      </Section>
      <Section title={t("tasks:reminder.afterDue")} summary={escalationSummary}>
        <Choice
          options={[
            { label: t("tasks:reminder.off"), active: escalate === 0, onSelect: () => send({ escalateEveryMinutes: 0 }) },
            { label: t("tasks:reminder.category"), active: escalate === null, onSelect: () => send({ escalateEveryMinutes: null }) },
            {
              label: t("tasks:reminder.custom"),
              active: escalate !== null && escalate > 0,
              onSelect: () => send({ escalateEveryMinutes: escalate || 30 }),
            },
          ]}
        />
        {escalate === null && (
          <p className="reminder-controls__note">
            {category?.mandatory
              ? t("tasks:reminder.categoryRepeats", { n: category.escalateEveryMinutes })
              : t("tasks:reminder.categoryNoEscalation")}
          </p>
        )}
        {escalate !== null && escalate > 0 && (
          <label className="reminder-controls__field">
            <span className="field__label">{t("tasks:reminder.repeatEveryMinutes")}</span>
            <input
              className="input input--small"
              type="number"
              min={0}
              max={1440}
              value={escalate}
              onChange={(event) => send({ escalateEveryMinutes: Number(event.target.value) })}
            />
          </label>
        )}
      </Section>
      <Section title={t("tasks:reminder.alertStyle")} summary={t(`tasks:reminder.${style}`)}>
        <Choice
          options={(["nudge", "alarm"] as const).map((value) => ({
            label: t(`tasks:reminder.${value}`),
            active: style === value,
            onSelect: () => send({ style: value }),
          }))}
        />
        <p className="reminder-controls__note">{t("tasks:reminder.desktopNudges")}</p>
      </Section>
    </div>
  );
}

export function ReminderControls({
  task,
  category,
  onChange,
}: {
  task: Task;
  category?: Category;
  onChange: (patch: Partial<Task>) => void;
}) {
  const label = remindersChipText(task.reminders ?? defaultReminders());
  return (
    <ChipPopover label={label} ariaLabel={label} width={340} testId="chip-reminders" icon={<BellIcon size={14} />}>
      {() => <ReminderBody task={task} category={category} onChange={onChange} />}
    </ChipPopover>
  );
}
