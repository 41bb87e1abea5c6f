// A shift opened from the dashboard: its times, a missing check-out set, its summary corrected.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { amendCheckin } from "../../companies/commands";
import { CheckinsModal, Field, PrimaryButton, SecondaryButton } from "../../companies/CheckinsUi";
import { formatClock, formatTimeOfDay } from "../../companies/format";
import type { CheckinEntry } from "../../companies/records";
import { amendmentOf } from "../shifts";

function Tile({ label, value }: { label: string; value: string }) {
  return (
    <div className="amend-tile">
      <span className="amend-tile__label">{label}</span>
      <span className="amend-tile__value">{value}</span>
    </div>
  );
}

export function AmendDialog({
  companyId,
  entry,
  onClose,
  onSaved,
}: {
  companyId: string;
  entry: CheckinEntry;
  onClose: () => void;
  onSaved: () => void;
}) {
  const [summary, setSummary] = useState(entry.workSummary ?? "");
  const [checkOut, setCheckOut] = useState("");
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState(false);

  const save = async () => {
    const change = amendmentOf(entry, summary, checkOut);
    if (!change) return onClose();
    setSaving(true);
    setFailed(false);
    try {
      await amendCheckin(companyId, entry.id, change);
      onSaved();
      onClose();
    } catch (failure) {
      console.warn("[zintra] amend check-in failed:", failure);
      setFailed(true);
      setSaving(false);
    }
  };

  return (
    <CheckinsModal
      width={480}
      eyebrow={entry.teamName ? t("checkins:amend.eyebrowTeam", { team: entry.teamName }) : t("checkins:amend.eyebrow")}
      title={entry.memberName}
      onClose={onClose}
      footer={
        <>
          {failed && (
            <span className="checkins-error" role="alert">
              {t("checkins:amend.failed")}
            </span>
          )}
          <SecondaryButton disabled={saving} onClick={onClose}>
            {t("checkins:amend.close")}
          </SecondaryButton>
          <PrimaryButton disabled={saving} data-testid="checkins-amend-save" onClick={() => void save()}>
            {t("checkins:amend.save")}
          </PrimaryButton>
        </>
      }
    >
      <div className="amend-tiles">
        <Tile label={t("checkins:amend.checkIn")} value={formatTimeOfDay(entry.checkInAt)} />
        <Tile label={t("checkins:amend.checkOut")} value={entry.checkOutAt === null ? "—" : formatTimeOfDay(entry.checkOutAt)} />
        <Tile label={t("checkins:amend.hours")} value={formatClock(entry.workedMinutes)} />
      </div>
      {entry.checkOutAt === null && (
        <Field label={t("checkins:amend.setCheckOut")}>
          <input
            className="input"
            type="datetime-local"
            data-testid="checkins-amend-checkout"
            value={checkOut}
            onChange={(event) => setCheckOut(event.target.value)}
          />
        </Field>
      )}
      <Field label={t("checkins:amend.summary")}>
        <textarea
          className="input textarea"
          rows={5}
          data-testid="checkins-amend-summary"
          placeholder={t("checkins:amend.summaryPlaceholder")}
          value={summary}
          onChange={(event) => setSummary(event.target.value)}
        />
      </Field>
    </CheckinsModal>
  );
}
