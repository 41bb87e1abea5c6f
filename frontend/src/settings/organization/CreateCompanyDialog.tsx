// A new company: its name, time zone, workday start and work-log policy.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { Field } from "../../companies/CheckinsUi";
import { ModalForm } from "./ModalForm";
import type { Company, WorkLogPolicy } from "../../companies/records";
import { systemTimezone, TIMEZONE_EXAMPLE } from "./companyForm";
import { WorkLogSelect } from "./PolicySelects";

export function CreateCompanyDialog({
  create,
  onCreated,
  onClose,
}: {
  create: (name: string, timezone: string, settings: unknown) => Promise<Company | null>;
  onCreated: (company: Company | null) => void;
  onClose: () => void;
}) {
  const [name, setName] = useState("");
  const [timezone, setTimezone] = useState(systemTimezone);
  const [workdayStart, setWorkdayStart] = useState("09:00");
  const [workLogPolicy, setWorkLogPolicy] = useState<WorkLogPolicy>("optional");
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async () => {
    if (!name.trim()) return setError(t("companies:create.nameRequired"));
    setCreating(true);
    setError(null);
    try {
      const created = await create(name.trim(), timezone.trim() || "UTC", { workdayStart, workLogPolicy });
      onCreated(created);
    } catch (failure) {
      console.warn("[zintra] create company failed:", failure);
      setError(t("companies:create.failed"));
      setCreating(false);
    }
  };

  return (
    <ModalForm
      eyebrow={t("companies:create.eyebrow")}
      title={t("companies:create.title")}
      cancelLabel={t("companies:create.cancel")}
      submitLabel={t("companies:create.create")}
      submitTestId="org-create-submit"
      busy={creating}
      error={error}
      onSubmit={() => void submit()}
      onClose={onClose}
    >
      <Field label={t("companies:create.name")}>
        <input
          className="input"
          autoFocus
          data-testid="org-create-name"
          placeholder={t("companies:create.namePlaceholder")}
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
      </Field>
      <Field label={t("companies:create.timezone")} hint={t("companies:create.timezoneHint")}>
        <input className="input" placeholder={TIMEZONE_EXAMPLE} value={timezone} onChange={(event) => setTimezone(event.target.value)} />
      </Field>
      <div className="org-form__pair">
        <Field label={t("companies:create.workdayStart")}>
          <input className="input" type="time" value={workdayStart} onChange={(event) => setWorkdayStart(event.target.value)} />
        </Field>
        <Field label={t("companies:create.workLog")}>
          <WorkLogSelect value={workLogPolicy} onChange={setWorkLogPolicy} />
        </Field>
      </div>
    </ModalForm>
  );
}
