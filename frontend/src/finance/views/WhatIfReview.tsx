// The what-if review: the deltas against the actual plan and every change, by section.
import { formatPercent } from "../../appearance/format";
import type { ReactNode } from "react";
import { t } from "../../appearance/i18n";
import { Dialog } from "../../widgets/Dialog";
import { shortDayLabel } from "../dates";
import { formatMoney } from "../money";
import type { OccurrenceChange, Outcome, ScenarioChanges } from "../scenario";

const money0 = (value: number, sign = false) => formatMoney(value, { decimals: 0, sign });

export function occurrenceLabel(change: OccurrenceChange): string {
  const [name, date] = [change.merchant, shortDayLabel(change.date)];
  if (change.kind === "skip") return t("finance:review.skip", { name, date });
  if (change.kind === "restore") return t("finance:review.restore", { name, date });
  const parts = [
    change.moveTo && t("finance:review.moveTo", { date: shortDayLabel(change.moveTo) }),
    change.amount !== undefined && t("finance:review.amount", { amount: formatMoney(change.amount) }),
    change.name && t("finance:review.rename", { name: change.name }),
  ].filter(Boolean);
  return t("finance:review.occurrence", { name, date, parts: parts.join(", ") });
}

/** Every change of the draft as the review lists it, per section. */
export function reviewSections(changes: ScenarioChanges): { key: string; title: string; lines: string[] }[] {
  const named = (key: string, list: { merchant?: string; name?: string }[]) =>
    list.map((record) => t(`finance:review.${key}`, { name: record.merchant ?? record.name }));
  const onDate = (key: string, list: { merchant: string; date: string }[]) =>
    list.map((record) => t(`finance:review.${key}`, { name: record.merchant, date: shortDayLabel(record.date) }));
  return [
    {
      key: "items",
      title: t("finance:review.items"),
      lines: [
        ...named("add", changes.added),
        ...named("update", changes.edited),
        ...named("pause", changes.paused),
        ...named("remove", changes.removed),
        ...changes.occurrences.map(occurrenceLabel),
      ],
    },
    {
      key: "transactions",
      title: t("finance:review.transactions"),
      lines: [
        ...onDate("log", changes.transactions.added),
        ...onDate("updateOn", changes.transactions.edited),
        ...onDate("removeOn", changes.transactions.removed),
      ],
    },
    {
      key: "goals",
      title: t("finance:review.goals"),
      lines: [...named("add", changes.goals.added), ...named("update", changes.goals.edited), ...named("remove", changes.goals.removed)],
    },
    {
      key: "settings",
      title: t("finance:review.settings"),
      lines: changes.settings.map((setting) =>
        t("finance:review.setting", {
          label: t(`finance:review.${setting.key}`),
          from: setting.key === "reserveRule" ? formatPercent(setting.from) : money0(setting.from),
          to: setting.key === "reserveRule" ? formatPercent(setting.to) : money0(setting.to),
        }),
      ),
    },
  ];
}

function Delta({ label, value }: { label: string; value: number }) {
  return (
    <div className="finance-card whatif__tile">
      <small className="finance-muted">{label}</small>
      <strong className={value >= 0 ? "tone-sage" : "tone-rose"}>{money0(value, true)}</strong>
    </div>
  );
}

export function WhatIfReview(props: { changes: ScenarioChanges; base: Outcome; scenario: Outcome; onBack(): void; onApply(): void }) {
  const { changes, base, scenario, onBack, onApply } = props;
  let body: ReactNode = <p className="finance-muted">{t("finance:review.nothing")}</p>;
  if (changes.total > 0) {
    body = (
      <div data-testid="whatif-changes">
        {reviewSections(changes).map((section) => (
          <section key={section.key} className="whatif__review-section">
            <h3>{section.title}</h3>
            {section.lines.length === 0 ? (
              <p className="finance-muted">{t("finance:review.none")}</p>
            ) : (
              <ul>
                {section.lines.map((line, i) => (
                  <li key={i}>{line}</li>
                ))}
              </ul>
            )}
          </section>
        ))}
      </div>
    );
  }
  return (
    <Dialog label={t("finance:review.title")} onClose={onBack} className="whatif__review">
      <small className="finance-muted">{t("finance:review.eyebrow")}</small>
      <h2>{t("finance:review.title")}</h2>
      <div className="whatif__tiles whatif__tiles--three">
        <Delta label={t("finance:review.endBalance")} value={scenario.endBalance - base.endBalance} />
        <Delta label={t("finance:review.leftover")} value={scenario.model.leftover - base.model.leftover} />
        <Delta label={t("finance:review.dailyCap")} value={scenario.currentMonth.dailySpendLimit - base.currentMonth.dailySpendLimit} />
      </div>
      {body}
      <div className="sheet-footer">
        <button type="button" className="button button--ghost" onClick={onBack}>
          {t("finance:review.back")}
        </button>
        <button type="button" className="button button--primary" disabled={changes.total === 0} onClick={onApply}>
          {t("finance:review.applyAll")}
        </button>
      </div>
    </Dialog>
  );
}
