// The modal that creates or edits an automation: what to do, when, and how it reports.
import { useId, useState } from "react";
import { t } from "../../appearance/i18n";
import { connectionsOf } from "../../integrations/integrationRecords";
import { useIntegrations } from "../../integrations/useIntegrations";
import { useCategories } from "../../tasks/categories";
import { Dialog } from "../../widgets/Dialog";
import { SegmentedTabs } from "../../widgets/SegmentedTabs";
import { AUTOMATION_EVENTS, eventText, PERIOD_UNITS, type Automation } from "../automationRecords";
import {
  editorResult,
  formFrom,
  isMailTrigger,
  isTaskEvent,
  needsInstant,
  needsPeriod,
  TRIGGER_CHOICES,
  type AutomationForm,
  type EditorResult,
  type EventChoice,
} from "../automationForm";
import { Field } from "../../widgets/forms";

const tx = (key: string, options?: Record<string, unknown>) => t(`automations:${key}`, options);

/** Whether a mailbox is connected, for the warning under a mail trigger. */
function useMailboxConnected(): boolean {
  const { integrations } = useIntegrations();
  const mailbox = integrations.find((integration) => integration.id === "email");
  return mailbox !== undefined && connectionsOf(mailbox).length > 0;
}

function MailFields({ form, set }: { form: AutomationForm; set: (patch: Partial<AutomationForm>) => void }) {
  const connected = useMailboxConnected();
  return (
    <>
      <p className="automation-editor__note">{tx("editor.mailNote")}</p>
      {!connected && (
        <p className="automation-editor__warning" role="status" data-testid="automation-mail-warning">
          {tx("editor.noMailbox")}
        </p>
      )}
      <div className="automation-editor__pair">
        <Field label={tx("editor.fromContains")}>
          <input
            className="input"
            value={form.fromContains}
            placeholder={tx("editor.fromPlaceholder")}
            onChange={(event) => set({ fromContains: event.target.value })}
          />
        </Field>
        <Field label={tx("editor.subjectContains")}>
          <input
            className="input"
            value={form.subjectContains}
            placeholder={tx("editor.subjectPlaceholder")}
            onChange={(event) => set({ subjectContains: event.target.value })}
          />
        </Field>
      </div>
    </>
  );
}

function EventFilterFields({ form, set }: { form: AutomationForm; set: (patch: Partial<AutomationForm>) => void }) {
  const categories = useCategories();
  return (
    <>
      <Field label={tx("editor.titleContains")}>
        <input
          className="input"
          value={form.titleContains}
          placeholder={tx("editor.titleContainsPlaceholder")}
          data-testid="automation-title-filter"
          onChange={(event) => set({ titleContains: event.target.value })}
        />
      </Field>
      {isTaskEvent(form.event) && categories.length > 0 && (
        <Field label={tx("editor.category")}>
          <select className="input select-native" value={form.categoryId} onChange={(event) => set({ categoryId: event.target.value })}>
            <option value="">{tx("editor.anyCategory")}</option>
            {categories.map((category) => (
              <option key={category.id} value={category.id}>
                {category.name}
              </option>
            ))}
          </select>
        </Field>
      )}
    </>
  );
}

function WhenFields({ form, set }: { form: AutomationForm; set: (patch: Partial<AutomationForm>) => void }) {
  const mail = isMailTrigger(form);
  return (
    <>
      {needsInstant(form) && (
        <div className="automation-editor__pair">
          <Field label={tx(form.kind === "once" ? "editor.runOn" : mail ? "editor.firstCheck" : "editor.firstRun")}>
            <input
              className="input"
              type="date"
              value={form.date}
              data-testid="automation-date"
              onChange={(event) => set({ date: event.target.value })}
            />
          </Field>
          <Field label={tx("editor.time")}>
            <input
              className="input"
              type="time"
              value={form.time}
              data-testid="automation-time"
              onChange={(event) => set({ time: event.target.value })}
            />
          </Field>
        </div>
      )}
      {needsPeriod(form) && (
        <div className="automation-editor__pair">
          <Field label={tx(mail ? "editor.checksForMail" : "editor.repeats")}>
            <select
              className="input select-native"
              value={form.unit}
              data-testid="automation-unit"
              onChange={(event) => set({ unit: event.target.value as AutomationForm["unit"] })}
            >
              {[...PERIOD_UNITS].reverse().map(({ unit }) => (
                <option key={unit} value={unit}>
                  {tx(`editor.unit.${unit}`)}
                </option>
              ))}
            </select>
          </Field>
          <Field label={tx("editor.every")}>
            <input
              className="input"
              type="number"
              min={1}
              value={form.count}
              data-testid="automation-count"
              onChange={(event) => set({ count: event.target.value })}
            />
          </Field>
        </div>
      )}
    </>
  );
}

interface Props {
  automation: Automation | null;
  onCancel(): void;
  onSubmit(result: EditorResult): void;
}

export function AutomationEditor({ automation, onCancel, onSubmit }: Props) {
  const [form, setForm] = useState<AutomationForm>(() => formFrom(automation));
  const set = (patch: Partial<AutomationForm>) => setForm((current) => ({ ...current, ...patch }));
  const result = editorResult(form);
  const deliveryName = useId();
  const heading = automation ? tx("editor.editTitle") : tx("editor.newTitle");

  return (
    <Dialog label={heading} onClose={onCancel} className="automation-editor">
      <form
        className="automation-editor__form"
        data-testid="automation-editor"
        onSubmit={(event) => {
          event.preventDefault();
          if (result) onSubmit(result);
        }}
      >
        <h2 className="automation-editor__heading">{heading}</h2>
        <Field label={tx("editor.title")}>
          <input
            className="input"
            value={form.title}
            placeholder={tx("editor.titlePlaceholder")}
            autoFocus
            data-testid="automation-title"
            onChange={(event) => set({ title: event.target.value })}
          />
        </Field>
        <Field label={tx("editor.instruction")}>
          <textarea
            className="input textarea"
            rows={3}
            value={form.instruction}
            placeholder={tx("editor.instructionPlaceholder")}
            data-testid="automation-instruction"
            onChange={(event) => set({ instruction: event.target.value })}
          />
        </Field>
        <div className="field">
          <span className="field__label">{tx("editor.trigger")}</span>
          <SegmentedTabs
            value={form.kind}
            onChange={(kind) => set({ kind })}
            ariaLabel={tx("editor.trigger")}
            options={TRIGGER_CHOICES.map((kind) => ({ value: kind, label: tx(`editor.kind.${kind}`) }))}
          />
        </div>
        {form.kind === "event" && (
          <Field label={tx("editor.when")}>
            <select
              className="input select-native"
              value={form.event}
              data-testid="automation-event"
              onChange={(event) => set({ event: event.target.value as EventChoice })}
            >
              {AUTOMATION_EVENTS.map((event) => (
                <option key={event} value={event}>
                  {eventText(event)}
                </option>
              ))}
              <option value="email">{tx("event.email")}</option>
            </select>
          </Field>
        )}
        <WhenFields form={form} set={set} />
        {isMailTrigger(form) && <MailFields form={form} set={set} />}
        {form.kind === "event" && !isMailTrigger(form) && <EventFilterFields form={form} set={set} />}
        <fieldset className="automation-editor__delivery">
          <legend className="field__label">{tx("editor.whenItFinishes")}</legend>
          {(["notify", "silent"] as const).map((mode) => (
            <label key={mode} className="automation-editor__radio">
              <input type="radio" name={deliveryName} checked={form.delivery === mode} onChange={() => set({ delivery: mode })} />
              {tx(`editor.delivery.${mode}`)}
            </label>
          ))}
        </fieldset>
        <div className="automation-editor__buttons">
          <button type="button" className="button button--ghost" onClick={onCancel}>
            {tx("editor.cancel")}
          </button>
          <button type="submit" className="button button--primary" disabled={!result} data-testid="automation-submit">
            {automation ? tx("editor.save") : tx("editor.create")}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
