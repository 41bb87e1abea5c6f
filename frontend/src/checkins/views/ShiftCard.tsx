// One-tap check-in and check-out for the signed-in person, with today's tally.
import { useCallback, useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import { checkIn, checkOut, myCheckins } from "../../companies/commands";
import { CheckinsModal, PrimaryButton, SecondaryButton } from "../../companies/CheckinsUi";
import { formatClock, formatDuration, formatTimeOfDay } from "../../companies/format";
import type { CheckinEntry, Company } from "../../companies/records";
import { useCompanyNotices, useMountedRef } from "../../companies/useCompanies";
import { useNow } from "../../widgets/useNow";
import { classNames } from "../../widgets/classNames";
import { finishedToday, firstName, greetingPart, openShift, runningMinutes } from "../shifts";

const CARD_ENTRIES = 20;

function Name({ name }: { name: string }) {
  return name ? <>, {name}</> : null;
}

function SummaryDialog({
  required,
  busy,
  onCancel,
  onCheckOut,
}: {
  required: boolean;
  busy: boolean;
  onCancel: () => void;
  onCheckOut: (summary: string) => void;
}) {
  const [summary, setSummary] = useState("");
  return (
    <CheckinsModal
      eyebrow={t("checkins:summary.eyebrow")}
      title={t("checkins:summary.title")}
      onClose={onCancel}
      footer={
        <>
          <SecondaryButton onClick={onCancel}>{t("checkins:summary.cancel")}</SecondaryButton>
          <PrimaryButton tone="sage" disabled={busy} data-testid="checkins-summary-submit" onClick={() => onCheckOut(summary)}>
            {t("checkins:summary.checkOut")}
          </PrimaryButton>
        </>
      }
    >
      <textarea
        className="input textarea"
        rows={5}
        autoFocus
        aria-label={t("checkins:summary.label")}
        placeholder={t("checkins:summary.placeholder")}
        value={summary}
        onChange={(event) => setSummary(event.target.value)}
      />
      <p className={classNames("checkins-note", required && summary.trim() === "" && "checkins-note--warn")}>
        {t(required ? "checkins:summary.required" : "checkins:summary.optional")}
      </p>
    </CheckinsModal>
  );
}

export function ShiftCard({ company }: { company: Company }) {
  const [entries, setEntries] = useState<CheckinEntry[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [summaryOpen, setSummaryOpen] = useState(false);
  const now = useNow(1000);
  const mounted = useMountedRef();

  const reload = useCallback(async () => {
    try {
      const list = await myCheckins(company.id, CARD_ENTRIES);
      if (!mounted.current) return;
      setEntries(list);
      setMessage(null);
    } catch (failure) {
      console.warn("[zintra] my check-ins failed:", failure);
      if (mounted.current) setMessage(t("checkins:card.unreachable"));
    }
    if (mounted.current) setLoaded(true);
  }, [company.id, mounted]);

  useEffect(() => {
    void reload();
  }, [reload]);
  useCompanyNotices(() => void reload());

  const run = async (action: () => Promise<unknown>, after: (ok: boolean) => void) => {
    setBusy(true);
    let ok = true;
    try {
      await action();
    } catch (failure) {
      console.warn("[zintra] check-in punch failed:", failure);
      ok = false;
    }
    if (!mounted.current) return;
    after(ok);
    await reload();
    if (mounted.current) setBusy(false);
  };

  const punchIn = () => {
    setMessage(null);
    void run(
      () => checkIn(company.id),
      () => {},
    );
  };

  const punchOut = (summary: string) => {
    const trimmed = summary.trim();
    void run(
      () => checkOut(company.id, trimmed || undefined),
      (ok) => ok && setSummaryOpen(false),
    );
  };

  const open = openShift(entries);
  const finished = finishedToday(entries, now);
  const name = firstName(entries);
  const greeting = greetingPart(new Date(now).getHours());

  return (
    <section className="shift-card" data-testid="checkins-shift-card">
      <header className="shift-card__head">
        <span className="shift-card__dot" aria-hidden="true" />
        <span className="shift-card__title">{t("checkins:card.title")}</span>
        <span className="shift-card__company">{company.name}</span>
      </header>
      {!loaded ? (
        <p className="shift-card__loading">{t("checkins:card.loading")}</p>
      ) : open ? (
        <>
          <h2 className="shift-card__greeting">
            {t("checkins:card.youreIn")}
            <em>{t("checkins:card.in")}</em>
            <Name name={name} />.
          </h2>
          <p className="shift-card__line">
            {t("checkins:card.checkedInAt")} {formatTimeOfDay(open.checkInAt)}
            {open.teamName && ` · ${open.teamName}`}
          </p>
          <div className="shift-card__figure">
            <span className="shift-card__clock" data-testid="checkins-clock">
              {formatClock(runningMinutes(open, now))}
            </span>
            <span className="shift-card__label">{t("checkins:card.onTheClock")}</span>
          </div>
          <PrimaryButton className="shift-card__button" disabled={busy} onClick={() => setSummaryOpen(true)}>
            {t("checkins:card.checkOut")}
          </PrimaryButton>
        </>
      ) : (
        <>
          <h2 className="shift-card__greeting">
            {finished ? (
              <>
                {t(`checkins:card.${greeting}Lead`)}
                <em>{t(`checkins:card.${greeting}`)}</em>
              </>
            ) : (
              t("checkins:card.ready")
            )}
            <Name name={name} />.
          </h2>
          <p className="shift-card__line">
            {finished
              ? `${t("checkins:card.checkedOutAt")} ${formatTimeOfDay(finished.checkOutAt ?? finished.checkInAt)} · ${formatDuration(finished.workedMinutes)}${t("checkins:card.today")}`
              : t("checkins:card.tapIn")}
          </p>
          <div className="shift-card__figure">
            <span className="shift-card__clock">{formatClock(finished?.workedMinutes ?? 0)}</span>
            <span className="shift-card__label">{t("checkins:card.loggedToday")}</span>
          </div>
          <PrimaryButton tone="sage" className="shift-card__button" disabled={busy} onClick={punchIn}>
            {t("checkins:card.checkIn")}
          </PrimaryButton>
        </>
      )}
      <p className="shift-card__foot" role={message ? "alert" : undefined}>
        {message ?? t("checkins:card.syncs")}
      </p>
      {summaryOpen && (
        <SummaryDialog
          required={company.settings.workLogPolicy === "required"}
          busy={busy}
          onCancel={() => setSummaryOpen(false)}
          onCheckOut={punchOut}
        />
      )}
    </section>
  );
}
