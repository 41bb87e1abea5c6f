// The company's name, time zone and attendance policy; for owners, deleting it.
import { useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import { deleteCompany, updateCompany } from "../../companies/commands";
import { Field, PrimaryButton, SecondaryButton } from "../../companies/CheckinsUi";
import { isPermissionError } from "../../companies/format";
import { isManagerRole, type Company } from "../../companies/records";
import { DangerButton } from "../../widgets/forms";
import { classNames } from "../../widgets/classNames";
import { formKeyOf, formOf, LATE_GRACE_MAX, TIMEZONE_EXAMPLE, updateOf, type CompanyForm } from "./companyForm";
import { PayPeriodSelect, RoundingSelect, WorkLogSelect } from "./PolicySelects";

type Message = { text: string; error: boolean } | null;

function MemberCard({ company }: { company: Company }) {
  return (
    <section className="org-card" data-testid="org-member-card">
      <h3 className="org-card__title">{t("companies:general.company")}</h3>
      <p>
        {t("companies:general.youreA")}
        <strong>{t("companies:general.member")}</strong>
        {t("companies:general.of")} <strong>{company.name}</strong>.
      </p>
      <p className="org-quiet">{t("companies:general.managedBy")}</p>
    </section>
  );
}

function DangerZone({ company, onDeleted }: { company: Company; onDeleted: () => void }) {
  const [asking, setAsking] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [failed, setFailed] = useState(false);
  const confirm = async () => {
    setDeleting(true);
    setFailed(false);
    try {
      await deleteCompany(company.id);
      onDeleted();
    } catch (failure) {
      console.warn("[zintra] delete company failed:", failure);
      setFailed(true);
    }
    setDeleting(false);
  };
  return (
    <section className="org-card org-card--danger">
      <h3 className="org-card__title">{t("companies:general.danger")}</h3>
      <div className="org-danger">
        <div>
          <div className="org-danger__title">{t("companies:general.deleteTitle")}</div>
          <div className="org-quiet">{t("companies:general.deleteBody")}</div>
        </div>
        {asking ? (
          <>
            <SecondaryButton disabled={deleting} onClick={() => setAsking(false)}>
              {t("companies:general.cancel")}
            </SecondaryButton>
            <DangerButton disabled={deleting} data-testid="org-delete-confirm" onClick={() => void confirm()}>
              {t("companies:general.delete")}
            </DangerButton>
          </>
        ) : (
          <SecondaryButton onClick={() => setAsking(true)}>{t("companies:general.deleteAsk")}</SecondaryButton>
        )}
      </div>
      {failed && (
        <p className="org-message is-error" role="alert">
          {t("companies:general.deleteFailed")}
        </p>
      )}
    </section>
  );
}

export function GeneralTab({ company, onSaved, onDeleted }: { company: Company; onSaved: () => void; onDeleted: () => void }) {
  const recordKey = formKeyOf(company.id, formOf(company));
  const [form, setForm] = useState<CompanyForm>(() => formOf(company));
  const [formKey, setFormKey] = useState(recordKey);
  const [message, setMessage] = useState<Message>(null);
  const [saving, setSaving] = useState(false);

  // The record changed under the form (another device, another manager): start again from it.
  useEffect(() => {
    if (recordKey === formKey) return;
    setForm(formOf(company));
    setFormKey(recordKey);
    setMessage(null);
  }, [recordKey, formKey, company]);

  if (!isManagerRole(company.role)) return <MemberCard company={company} />;

  const set =
    <K extends keyof CompanyForm>(key: K) =>
    (value: CompanyForm[K]) =>
      setForm((current) => ({ ...current, [key]: value }));

  const save = async () => {
    setSaving(true);
    setMessage(null);
    try {
      await updateCompany(company.id, updateOf(form));
      setFormKey(formKeyOf(company.id, form));
      setMessage({ text: t("companies:general.saved"), error: false });
      onSaved();
    } catch (failure) {
      console.warn("[zintra] update company failed:", failure);
      const text = isPermissionError(failure) ? t("companies:general.onlyManagers") : t("companies:general.saveFailed");
      setMessage({ text, error: true });
    }
    setSaving(false);
  };

  return (
    <div className="org-tab" data-testid="org-general">
      <section className="org-card">
        <h3 className="org-card__title">{t("companies:general.company")}</h3>
        <Field label={t("companies:general.name")}>
          <input className="input" data-testid="org-company-name" value={form.name} onChange={(event) => set("name")(event.target.value)} />
        </Field>
        <Field label={t("companies:general.timezone")} hint={t("companies:general.timezoneHint")}>
          <input
            className="input"
            placeholder={TIMEZONE_EXAMPLE}
            value={form.timezone}
            onChange={(event) => set("timezone")(event.target.value)}
          />
        </Field>
      </section>
      <section className="org-card">
        <h3 className="org-card__title">{t("companies:general.policy")}</h3>
        <div className="org-form__grid">
          <Field label={t("companies:general.workdayStart")}>
            <input className="input" type="time" value={form.workdayStart} onChange={(event) => set("workdayStart")(event.target.value)} />
          </Field>
          <Field label={t("companies:general.lateGrace")}>
            <input
              className="input"
              type="number"
              min={0}
              max={LATE_GRACE_MAX}
              step={1}
              data-testid="org-late-grace"
              value={form.lateGraceMinutes}
              onChange={(event) => set("lateGraceMinutes")(event.target.value)}
            />
          </Field>
          <Field label={t("companies:general.workLog")}>
            <WorkLogSelect value={form.workLogPolicy} onChange={set("workLogPolicy")} />
          </Field>
          <Field label={t("companies:general.payPeriod")}>
            <PayPeriodSelect value={form.payPeriod} onChange={set("payPeriod")} />
          </Field>
          <Field label={t("companies:general.rounding")} hint={t("companies:general.roundingHint")}>
            <RoundingSelect value={form.roundingMinutes} onChange={set("roundingMinutes")} />
          </Field>
        </div>
      </section>
      <div className="org-actions">
        <PrimaryButton disabled={saving} data-testid="org-save" onClick={() => void save()}>
          {t("companies:general.save")}
        </PrimaryButton>
        {message && (
          <span className={classNames("org-message", message.error ? "is-error" : "is-ok")} role={message.error ? "alert" : "status"}>
            {message.text}
          </span>
        )}
      </div>
      {company.role === "owner" && <DangerZone key={formKey} company={company} onDeleted={onDeleted} />}
    </div>
  );
}
