// The dialogs that add and edit a project's own things (dates and links) and file
// existing ones into it.
import { useMemo, useState, type ReactNode } from "react";
import { i18n, t } from "../../appearance/i18n";
import { localDayKey } from "../../tasks/calendarDays";
import { Dialog } from "../../widgets/Dialog";
import { isLinkAddress, type FolderDate, type FolderLink } from "../../folders/folderRecords";
import { Field } from "../../widgets/forms";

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
