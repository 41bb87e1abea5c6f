// The rows of a project's notes, files, dates, links and decks.
import { t } from "../../appearance/i18n";
import { invoke, logFailure } from "../../bridge/commands";
import { requestPage } from "../../frame/navigation";
import { dayAheadLabel, sinceLabel } from "../../today/dayLabels";
import { fileKindLabel, fileKindTone, formatBytes, type AttachmentRecord } from "../attachments";
import { linkDisplayTitle, type FolderDate, type FolderItem, type FolderLink } from "../../folders/folderRecords";
import type { DeckSummary, NoteSummary } from "../memberRecords";
import type { Row } from "../projectRows";
import { Badge, Filer, filerName, NotAvailable, RemoveButton } from "./rowParts";

interface RowProps<T> {
  row: Row<T>;
  youLabel: string;
  onRemove?: () => void;
}

export function NoteCard({ row, youLabel, onRemove }: RowProps<NoteSummary>) {
  const note = row.record;
  if (!note) return <NotAvailable removeLabel={t("projects:detail.removeFromProject")} onRemove={onRemove} />;
  return (
    <div className="project-row project-row--card">
      <button
        type="button"
        className="project-row__open"
        onClick={() => requestPage({ page: "notes", noteId: note.id })}
        data-testid="project-note"
      >
        <span className="project-row__title">{note.title || t("projects:detail.untitledNote")}</span>
        <span className="project-row__excerpt">{note.excerpt || t("projects:detail.emptyNote")}</span>
        <span className="project-row__meta">
          {t("projects:detail.filedBy", { name: filerName(row.item, youLabel), since: sinceLabel(note.updatedAt) })}
        </span>
      </button>
      {onRemove && <RemoveButton label={t("projects:detail.removeFromProject")} onRemove={onRemove} />}
    </div>
  );
}

interface FileRowProps {
  item: FolderItem;
  file?: AttachmentRecord;
  youLabel: string;
  onDownload: () => void;
  onRemove?: () => void;
}

export function FileRow({ item, file, youLabel, onDownload, onRemove }: FileRowProps) {
  const kind = fileKindLabel(file?.fileName ?? "", file?.mime ?? "");
  const name = file?.fileName || t(item.share ? "projects:detail.sharedFile" : "projects:detail.attachment");
  const since = file?.createdAt != null ? sinceLabel(file.createdAt) : null;
  return (
    <div className="project-row">
      <button type="button" className="project-row__open" onClick={onDownload}>
        <Badge text={kind} tone={fileKindTone(kind)} />
        <span className="project-row__main">
          <span className="project-row__title">{name}</span>
          <span className="project-row__meta">
            {since ? t("projects:detail.filedBy", { name: filerName(item, youLabel), since }) : filerName(item, youLabel)}
            {file && file.size > 0 ? ` · ${formatBytes(file.size)}` : ""}
          </span>
        </span>
      </button>
      {onRemove && <RemoveButton label={t("projects:detail.removeFile")} onRemove={onRemove} />}
    </div>
  );
}

function timeOf(value: string) {
  return value.split("T")[1] ?? "";
}

/** "Tomorrow · 14:00 – 15:30", "Fri – Mon 09:00" and the like. */
export function dateRangeLabel(date: FolderDate, now = Date.now()): string {
  const [startDay] = date.start.split("T");
  let label = dayAheadLabel(startDay, now);
  if (timeOf(date.start)) label += ` · ${timeOf(date.start)}`;
  if (!date.end) return label;
  const [endDay] = date.end.split("T");
  if (endDay === startDay) return timeOf(date.end) ? `${label} – ${timeOf(date.end)}` : label;
  return `${label} – ${dayAheadLabel(endDay, now)}${timeOf(date.end) ? ` ${timeOf(date.end)}` : ""}`;
}

export function DateRow({
  row,
  attendees,
  onEdit,
  onRemove,
}: {
  row: Row<FolderDate>;
  attendees: string;
  onEdit?: () => void;
  onRemove?: () => void;
}) {
  const date = row.record;
  if (!date) return <NotAvailable removeLabel={t("projects:detail.deleteDate")} onRemove={onRemove} />;
  return (
    <div className="project-row" data-testid="date-row">
      <button type="button" className="project-row__open" disabled={!onEdit} onClick={onEdit}>
        <Badge text="CAL" tone="blue" />
        <span className="project-row__main">
          <span className="project-row__title">{date.title || t("projects:detail.untitledDate")}</span>
          <span className="project-row__meta">{attendees}</span>
        </span>
        <span className="project-row__meta">{date.start ? dateRangeLabel(date) : ""}</span>
      </button>
      {onRemove && <RemoveButton label={t("projects:detail.deleteDate")} onRemove={onRemove} />}
    </div>
  );
}

export function LinkRow({ row, youLabel, onEdit, onRemove }: RowProps<FolderLink> & { onEdit?: () => void }) {
  const link = row.record;
  if (!link) return <NotAvailable removeLabel={t("projects:detail.deleteLink")} onRemove={onRemove} />;
  return (
    <div className="project-row" data-testid="link-row">
      <button
        type="button"
        className="project-row__open"
        disabled={!link.url}
        onClick={() => logFailure(invoke("open_external", { url: link.url }), "open link")}
      >
        <Badge text="↗" />
        <span className="project-row__main">
          <span className="project-row__title">{linkDisplayTitle(link)}</span>
          <span className="project-row__meta">{link.url}</span>
        </span>
      </button>
      {onEdit && (
        <button
          type="button"
          className="icon-button icon-button--sm"
          aria-label={t("projects:detail.editLink")}
          title={t("projects:detail.editLink")}
          onClick={onEdit}
        >
          ✎
        </button>
      )}
      <Filer item={row.item} youLabel={youLabel} />
      {onRemove && <RemoveButton label={t("projects:detail.deleteLink")} onRemove={onRemove} />}
    </div>
  );
}

export function DeckRow({ row, onRemove }: RowProps<DeckSummary>) {
  const deck = row.record;
  if (!deck) return <NotAvailable removeLabel={t("projects:detail.removeDeck")} onRemove={onRemove} />;
  return (
    <div className="project-row">
      <button type="button" className="project-row__open" onClick={() => requestPage({ page: "flashcards", deckId: deck.id })}>
        <Badge text="▤" />
        <span className="project-row__main">
          <span className="project-row__title">{deck.name}</span>
          <span className="project-row__meta">
            {t("projects:detail.cards", { count: deck.cardCount })}
            {deck.dueCount > 0 && ` · ${t("projects:detail.due", { count: deck.dueCount })}`}
          </span>
        </span>
      </button>
      {onRemove && <RemoveButton label={t("projects:detail.removeDeck")} onRemove={onRemove} />}
    </div>
  );
}
