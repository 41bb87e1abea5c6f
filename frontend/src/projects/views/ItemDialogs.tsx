// The dialogs that add and edit a project's own things (dates, links, shared
// expenses) and file existing ones into it.
import { useMemo, useState, type ReactNode } from "react";
import { i18n, t } from "../../appearance/i18n";
import { localDayKey } from "../../tasks/calendarDays";
import { Dialog } from "../../widgets/Dialog";
import { classNames } from "../../widgets/classNames";
import type { Participant } from "../balances";
import {
  isLinkAddress,
  SPLIT_RULES,
  toCents,
  type FolderDate,
  type FolderExpense,
  type FolderLink,
  type SplitRule,
} from "../../folders/folderRecords";

function ItemDialog(props: {
  label: string;
  eyebrow: string;
  canSave: boolean;
  saveLabel: string;
  onClose: () => void;
  onSave: () => void;
  children: ReactNode;
}) {
  return (
    <Dialog label={props.label} onClose={props.onClose} className="item-dialog">
      <div className="eyebrow">{props.eyebrow}</div>
      <h2 className="item-dialog__title">{props.label}</h2>
      <form
        className="item-dialog__body"
        data-region
        data-arrows="vertical"
        onSubmit={(event) => {
          event.preventDefault();
          if (props.canSave) props.onSave();
        }}
      >
        {props.children}
        <div className="item-dialog__actions" data-arrows="horizontal">
          <button type="button" className="button button--ghost" onClick={props.onClose}>
            {t("projects:form.cancel")}
          </button>
          <button type="submit" className="button button--primary" disabled={!props.canSave} data-testid="item-dialog-save">
            {props.saveLabel}
          </button>
        </div>
      </form>
    </Dialog>
  );
}

function Field({ label, hint, warn, children }: { label: string; hint?: string; warn?: boolean; children: ReactNode }) {
  return (
    <label className="field">
      <span className="field__label">{label}</span>
      {children}
      {hint && <span className={classNames("field__hint", warn && "field__hint--warn")}>{hint}</span>}
    </label>
  );
}

const splitAt = (value: string | undefined) => {
  const [date = "", time = ""] = (value ?? "").split("T");
  return { date, time };
};
const joined = (date: string, time: string) => (time ? `${date}T${time}` : date);

export function DateDialog({
  date,
  onClose,
  onSave,
}: {
  date?: FolderDate;
  onClose: () => void;
  onSave: (fields: Partial<FolderDate>) => void;
}) {
  const start = splitAt(date?.start || localDayKey(Date.now()));
  const end = splitAt(date?.end);
  const [title, setTitle] = useState(date?.title ?? "");
  const [startDate, setStartDate] = useState(start.date);
  const [startTime, setStartTime] = useState(start.time);
  const [endDate, setEndDate] = useState(end.date);
  const [endTime, setEndTime] = useState(end.time);
  const canSave = title.trim() !== "" && startDate !== "";
  const label = t(date ? "projects:dateDialog.editTitle" : "projects:dateDialog.addTitle");
  return (
    <ItemDialog
      label={label}
      eyebrow={t("projects:dateDialog.eyebrow")}
      canSave={canSave}
      saveLabel={t(date ? "projects:dateDialog.save" : "projects:dateDialog.add")}
      onClose={onClose}
      onSave={() =>
        onSave({
          title: title.trim(),
          start: joined(startDate, startTime),
          end: endDate ? joined(endDate, endTime) : undefined,
        })
      }
    >
      <Field label={t("projects:dateDialog.title")}>
        <input
          className="input"
          autoFocus
          value={title}
          data-testid="date-title"
          placeholder={t("projects:dateDialog.titlePlaceholder")}
          onChange={(event) => setTitle(event.target.value)}
        />
      </Field>
      <div className="item-dialog__row">
        <Field label={t("projects:dateDialog.start")}>
          <input
            className="input"
            type="date"
            value={startDate}
            data-testid="date-start"
            onChange={(event) => setStartDate(event.target.value)}
          />
        </Field>
        <Field label={t("projects:dateDialog.time")}>
          <input className="input" type="time" value={startTime} onChange={(event) => setStartTime(event.target.value)} />
        </Field>
      </div>
      <div className="item-dialog__row">
        <Field label={t("projects:dateDialog.end")}>
          <input className="input" type="date" value={endDate} onChange={(event) => setEndDate(event.target.value)} />
        </Field>
        {endDate && (
          <Field label={t("projects:dateDialog.endTime")}>
            <input className="input" type="time" value={endTime} onChange={(event) => setEndTime(event.target.value)} />
          </Field>
        )}
      </div>
    </ItemDialog>
  );
}

export function LinkDialog({
  link,
  onClose,
  onSave,
}: {
  link?: FolderLink;
  onClose: () => void;
  onSave: (fields: Partial<FolderLink>) => void;
}) {
  const [url, setUrl] = useState(link?.url ?? "");
  const [title, setTitle] = useState(link?.title ?? "");
  const valid = isLinkAddress(url);
  const label = t(link ? "projects:linkDialog.editTitle" : "projects:linkDialog.addTitle");
  return (
    <ItemDialog
      label={label}
      eyebrow={t("projects:linkDialog.eyebrow")}
      canSave={valid}
      saveLabel={t(link ? "projects:linkDialog.save" : "projects:linkDialog.add")}
      onClose={onClose}
      onSave={() => onSave({ url: url.trim(), title: title.trim() || undefined })}
    >
      <Field label={t("projects:linkDialog.url")} hint={url.trim() && !valid ? t("projects:linkDialog.urlHint") : undefined} warn>
        <input className="input" autoFocus value={url} data-testid="link-url" onChange={(event) => setUrl(event.target.value)} />
      </Field>
      <Field label={t("projects:linkDialog.title")} hint={t("projects:linkDialog.titleHint")}>
        <input
          className="input"
          value={title}
          data-testid="link-title"
          placeholder={t("projects:linkDialog.titlePlaceholder")}
          onChange={(event) => setTitle(event.target.value)}
        />
      </Field>
    </ItemDialog>
  );
}

const parseAmount = (text: string) => {
  const value = Number(text.replace(",", "."));
  return Number.isFinite(value) && value > 0 ? toCents(value) : 0;
};

const amountsOf = (entries: Record<string, string>, ids: readonly string[]) => {
  const result: Record<string, number> = {};
  for (const id of ids) {
    const value = parseAmount(entries[id] ?? "");
    if (value > 0) result[id] = value;
  }
  return result;
};

export function ExpenseDialog({
  participants,
  myId,
  onClose,
  onSave,
}: {
  participants: readonly Participant[];
  myId: string;
  onClose: () => void;
  onSave: (fields: Partial<FolderExpense>) => void;
}) {
  const [title, setTitle] = useState("");
  const [amount, setAmount] = useState("");
  const [date, setDate] = useState(localDayKey(Date.now()));
  const [paidBy, setPaidBy] = useState(myId);
  const [income, setIncome] = useState(false);
  const [rule, setRule] = useState<SplitRule>(participants.length > 1 ? "equally" : "none");
  const [weights, setWeights] = useState<Record<string, string>>({});
  const ids = participants.map((person) => person.id);
  const value = parseAmount(amount);
  const canSave = title.trim() !== "" && value > 0;

  const save = () =>
    onSave({
      title: title.trim(),
      amount: value,
      date,
      paidBy,
      kind: income ? "income" : undefined,
      split: {
        rule,
        shares: rule === "shares" ? amountsOf(weights, ids) : undefined,
        exact:
          rule === "exact"
            ? amountsOf(
                weights,
                ids.filter((id) => id !== paidBy),
              )
            : undefined,
      },
    });

  return (
    <ItemDialog
      label={t("projects:expenseDialog.addTitle")}
      eyebrow={t("projects:expenseDialog.eyebrow")}
      canSave={canSave}
      saveLabel={t("projects:expenseDialog.add")}
      onClose={onClose}
      onSave={save}
    >
      <Field label={t("projects:expenseDialog.title")}>
        <input
          className="input"
          autoFocus
          value={title}
          data-testid="expense-title"
          placeholder={t("projects:expenseDialog.titlePlaceholder")}
          onChange={(event) => setTitle(event.target.value)}
        />
      </Field>
      <div className="item-dialog__row">
        <Field label={t("projects:expenseDialog.amount")}>
          <input
            className="input"
            inputMode="decimal"
            value={amount}
            data-testid="expense-amount"
            onChange={(event) => setAmount(event.target.value)}
          />
        </Field>
        <Field label={t("projects:expenseDialog.date")}>
          <input className="input" type="date" value={date} onChange={(event) => setDate(event.target.value)} />
        </Field>
      </div>
      <div className="item-dialog__row">
        <Field label={t("projects:expenseDialog.paidBy")}>
          <select className="input" value={paidBy} data-testid="expense-payer" onChange={(event) => setPaidBy(event.target.value)}>
            {participants.map((person) => (
              <option key={person.id} value={person.id}>
                {person.label}
              </option>
            ))}
          </select>
        </Field>
        <Field label={t("projects:expenseDialog.kind")}>
          <select className="input" value={income ? "income" : "expense"} onChange={(event) => setIncome(event.target.value === "income")}>
            <option value="expense">{t("projects:expenseDialog.expense")}</option>
            <option value="income">{t("projects:expenseDialog.income")}</option>
          </select>
        </Field>
      </div>
      <div className="field">
        <span className="field__label">{t("projects:expenseDialog.split")}</span>
        <div className="project-form__swatches" role="radiogroup" aria-label={t("projects:expenseDialog.split")} data-arrows="horizontal">
          {SPLIT_RULES.map((choice) => (
            <button
              key={choice}
              type="button"
              role="radio"
              aria-checked={rule === choice}
              className={classNames("split-choice", rule === choice && "is-on")}
              onClick={() => setRule(choice)}
            >
              {t(`projects:splitRule.${choice}`)}
            </button>
          ))}
        </div>
      </div>
      {(rule === "shares" || rule === "exact") &&
        participants
          .filter((person) => rule === "shares" || person.id !== paidBy)
          .map((person) => (
            <Field
              key={person.id}
              label={t(rule === "shares" ? "projects:expenseDialog.shareOf" : "projects:expenseDialog.exactOf", { name: person.label })}
            >
              <input
                className="input"
                inputMode="decimal"
                value={weights[person.id] ?? ""}
                onChange={(event) => setWeights({ ...weights, [person.id]: event.target.value })}
              />
            </Field>
          ))}
    </ItemDialog>
  );
}

export interface Candidate {
  id: string;
  label: string;
  hint?: string;
}

export function AddItemsDialog({
  section,
  candidates,
  onFile,
  onClose,
}: {
  section: "task" | "note" | "financeEntry" | "deck";
  candidates: readonly Candidate[];
  onFile: (id: string) => void;
  onClose: () => void;
}) {
  const [query, setQuery] = useState("");
  const shown = useMemo(() => {
    const needle = query.trim().toLowerCase();
    const matching = candidates.filter(
      (candidate) => needle === "" || `${candidate.label}\n${candidate.hint ?? ""}`.toLowerCase().includes(needle),
    );
    const locale = i18n.language || undefined;
    return [...matching].sort((a, b) => (a.label ? 0 : 1) - (b.label ? 0 : 1) || a.label.localeCompare(b.label, locale));
  }, [candidates, query]);
  const emptyKey = `projects:addItems.empty${section.charAt(0).toUpperCase()}${section.slice(1)}`;
  return (
    <Dialog label={t(`projects:addItems.${section}`)} onClose={onClose} className="item-dialog">
      <div className="eyebrow">{t("projects:addItems.eyebrow")}</div>
      <h2 className="item-dialog__title">{t(`projects:addItems.${section}`)}</h2>
      <input
        className="input"
        autoFocus
        value={query}
        placeholder={t("projects:addItems.search")}
        aria-label={t("projects:addItems.search")}
        onChange={(event) => setQuery(event.target.value)}
      />
      <ul className="add-items__list" data-arrows="vertical">
        {shown.map((candidate) => (
          <li key={candidate.id}>
            <button type="button" className="add-items__row" onClick={() => onFile(candidate.id)}>
              <span>{candidate.label}</span>
              {candidate.hint && <span className="add-items__hint">{candidate.hint}</span>}
            </button>
          </li>
        ))}
      </ul>
      {shown.length === 0 && <p className="add-items__empty">{t(query.trim() ? "projects:addItems.noMatches" : emptyKey)}</p>}
      <div className="item-dialog__actions">
        <button type="button" className="button button--primary" onClick={onClose}>
          {t("projects:addItems.done")}
        </button>
      </div>
    </Dialog>
  );
}
