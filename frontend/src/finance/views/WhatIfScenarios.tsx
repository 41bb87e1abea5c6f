// The what-if scenario list: the actual plan, the working draft and the saved snapshots.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { ConfirmDialog } from "../../widgets/ConfirmDialog";
import { Dialog } from "../../widgets/Dialog";
import { classNames } from "../../widgets/classNames";
import { shortDayLabel } from "../dates";
import { financeId, type FinanceDoc, type WhatIfSnapshot } from "../financeDoc";
import { formatMoney } from "../money";
import { outcomeOf, snapshotScenario } from "../scenario";

const money0 = (value: number, sign = false) => formatMoney(value, { decimals: 0, sign });

interface Props {
  actual: FinanceDoc;
  draft: FinanceDoc;
  selected: WhatIfSnapshot | undefined;
  changeCount: number;
  baseEnd: number;
  draftEnd: number;
  onBase(): void;
  onOpenSnapshot(snapshot: WhatIfSnapshot): void;
  onSaveSnapshot(snapshot: WhatIfSnapshot): void;
  onDeleteSnapshot(snapshot: WhatIfSnapshot): void;
  onSelect(id: string): void;
}

/** A snapshot record of the draft: the selected one updated, else a new one. */
function snapshotOfDraft(actual: FinanceDoc, draft: FinanceDoc, selected: WhatIfSnapshot | undefined): WhatIfSnapshot {
  const now = new Date().toISOString();
  const content = { subscriptions: draft.entries, goals: draft.goals, reservePercent: draft.settings.reservePercent };
  if (selected) return { ...selected, ...content, updatedAt: now };
  const name = t("finance:whatif.snapshotName", { count: actual.snapshots.length + 1 });
  return { id: financeId("snap"), name, createdAt: now, updatedAt: now, ...content };
}

export function WhatIfScenarios(props: Props) {
  const { actual, draft, selected, changeCount, baseEnd, draftEnd } = props;
  const [renaming, setRenaming] = useState<{ snapshot: WhatIfSnapshot; name: string } | null>(null);
  const [deleting, setDeleting] = useState<WhatIfSnapshot | null>(null);
  const activeRow = selected ? selected.id : changeCount > 0 ? "draft" : "base";
  const duplicate = (snapshot: WhatIfSnapshot) => {
    const now = new Date().toISOString();
    const copy = snapshotScenario(actual, snapshot);
    props.onSaveSnapshot({
      id: financeId("snap"),
      name: t("finance:whatif.copyName", { name: snapshot.name }),
      createdAt: now,
      updatedAt: now,
      subscriptions: copy.entries,
      goals: copy.goals,
      reservePercent: copy.settings.reservePercent,
    });
  };
  return (
    <section className="finance-card">
      <h2>{t("finance:whatif.selectScenario")}</h2>
      <button type="button" className={classNames("whatif__scenario", activeRow === "base" && "is-active")} onClick={props.onBase}>
        <strong>{t("finance:whatif.base")}</strong> <small>{t("finance:whatif.currentPlan")}</small> <span>{money0(baseEnd)}</span>{" "}
        <small className="finance-muted">{t("finance:whatif.baseTag")}</small>
      </button>
      {changeCount > 0 && (
        <div className={classNames("whatif__scenario", activeRow === "draft" && "is-active")} data-testid="whatif-draft-row">
          <strong>{t("finance:whatif.draftRow")}</strong>{" "}
          <small>
            {selected ? t("finance:whatif.fromSnapshot", { name: selected.name }) : ""}
            {t("finance:whatif.changes", { count: changeCount })}
          </small>{" "}
          <span>
            {money0(draftEnd)} {money0(draftEnd - baseEnd, true)}
          </span>
        </div>
      )}
      {actual.snapshots.map((snapshot) => {
        const end = outcomeOf(snapshotScenario(actual, snapshot)).endBalance;
        return (
          <div
            key={snapshot.id}
            className={classNames("whatif__scenario", activeRow === snapshot.id && "is-active")}
            data-testid="whatif-snapshot"
          >
            <button type="button" className="link-button" onClick={() => props.onOpenSnapshot(snapshot)}>
              <strong>{snapshot.name}</strong>{" "}
              <small>{t("finance:whatif.saved", { date: shortDayLabel(snapshot.updatedAt.slice(0, 10)) })}</small>{" "}
              <span>
                {money0(end)} {money0(end - baseEnd, true)}
              </span>
            </button>
            <button
              type="button"
              className="finance-chip"
              aria-label={t("finance:whatif.renameOf", { name: snapshot.name })}
              onClick={() => setRenaming({ snapshot, name: snapshot.name })}
            >
              {t("finance:whatif.rename")}
            </button>
            <button
              type="button"
              className="finance-chip"
              aria-label={t("finance:whatif.duplicateOf", { name: snapshot.name })}
              onClick={() => duplicate(snapshot)}
            >
              {t("finance:whatif.duplicate")}
            </button>
            <button
              type="button"
              className="finance-chip"
              aria-label={t("finance:whatif.deleteOf", { name: snapshot.name })}
              onClick={() => setDeleting(snapshot)}
            >
              {t("finance:whatif.delete")}
            </button>
          </div>
        );
      })}
      <button
        type="button"
        className="button button--ghost"
        onClick={() => {
          const record = snapshotOfDraft(actual, draft, selected);
          props.onSelect(record.id);
          props.onSaveSnapshot(record);
        }}
      >
        {t(selected ? "finance:whatif.updateSnapshot" : "finance:whatif.saveSnapshot")}
      </button>
      {renaming && (
        <Dialog label={t("finance:whatif.renameSnapshot")} onClose={() => setRenaming(null)} className="whatif__review">
          <small className="finance-muted">{t("finance:whatif.snapshot")}</small>
          <h2>{t("finance:whatif.renameSnapshot")}</h2>
          <form
            onSubmit={(event) => {
              event.preventDefault();
              if (!renaming.name.trim()) return;
              props.onSaveSnapshot({ ...renaming.snapshot, name: renaming.name.trim(), updatedAt: new Date().toISOString() });
              setRenaming(null);
            }}
          >
            <input
              className="input"
              autoFocus
              placeholder={t("finance:whatif.snapshotPlaceholder")}
              aria-label={t("finance:whatif.snapshotPlaceholder")}
              value={renaming.name}
              onChange={(e) => setRenaming({ ...renaming, name: e.target.value })}
            />
            <div className="sheet-footer">
              <button type="button" className="button button--ghost" onClick={() => setRenaming(null)}>
                {t("finance:whatif.cancel")}
              </button>
              <button type="submit" className="button button--primary" disabled={!renaming.name.trim()}>
                {t("finance:whatif.save")}
              </button>
            </div>
          </form>
        </Dialog>
      )}
      <ConfirmDialog
        open={deleting !== null}
        title={t("finance:whatif.deleteQuestion", { name: deleting?.name ?? "" })}
        message={t("finance:whatif.deleteBody")}
        confirmLabel={t("finance:whatif.delete")}
        onCancel={() => setDeleting(null)}
        onConfirm={() => {
          if (deleting) props.onDeleteSnapshot(deleting);
          setDeleting(null);
        }}
      />
    </section>
  );
}
