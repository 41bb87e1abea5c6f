// The library's list of notes: search, display options, and the notes as
// cards or rows.
import { useEffect, useMemo, useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import { addChatReference } from "../../frame/referenceBus";
import { atLeast, usePaneSize } from "../../frame/paneSize";
import { ShareIcon } from "../../sharing/ShareControls";
import { isSharedByMe } from "../../sharing/shareRecords";
import { classNames } from "../../widgets/classNames";
import { useContextMenu, type ContextMenuItem } from "../../widgets/ContextMenu";
import { EmptyState } from "../../widgets/EmptyState";
import { PinIcon, RestoreIcon, SlidersIcon, TrashIcon } from "../../widgets/icons";
import { middleClick } from "../../widgets/pointer";
import { PopoverDialog } from "../../widgets/PopoverDialog";
import { SearchInput } from "../../widgets/SearchInput";
import { filterByTag, filterNotes, isPinned, isTrashed, searchNotes, sortNotes, type NotesSort, type NotesView } from "../noteFilters";
import type { Note } from "../noteRecord";
import { noteExcerpt, relativeNoteDate } from "../noteText";
import { FolderBadge } from "../FolderBadge";
import { NOTE_DRAG_TYPE } from "./NotesSidebar";

export type DisplayMode = "grid" | "list";

export interface NoteListActions {
  open(id: string): void;
  openInNewTab?(id: string): void;
  createNote(): void;
  trash(id: string): void;
  restore(id: string): void;
  askDeleteForever(id: string): void;
  moveToProject(note: Note): void;
  emptyTrash(): void;
  setTag(tag: string): void;
  setSort(sort: NotesSort): void;
  setMode(mode: DisplayMode): void;
}

interface Props {
  title: string;
  notes: Note[];
  view: NotesView;
  tag: string;
  tags: string[];
  sort: NotesSort;
  mode: DisplayMode;
  actions: NoteListActions;
}

const SEARCH_PAUSE_MS = 200;

function useSettledText(text: string, delay: number): string {
  const [settled, setSettled] = useState(text);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(text), delay);
    return () => clearTimeout(timer);
  }, [text, delay]);
  return settled;
}

function DisplayOptions({ sort, mode, tag, tags, actions }: Pick<Props, "sort" | "mode" | "tag" | "tags" | "actions">) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const changed = sort !== "updated" || mode !== "grid" || tag !== "all";
  const choice = <T extends string>(value: T, current: T, label: string, pick: (value: T) => void) => (
    <button
      key={value}
      type="button"
      className={classNames("notes-options__choice", current === value && "is-active")}
      aria-pressed={current === value}
      onClick={() => pick(value)}
    >
      {label}
    </button>
  );
  return (
    <>
      <button
        ref={button}
        type="button"
        className="icon-button notes-options__button"
        aria-label={t("notes:notelist.displayOptions")}
        title={t("notes:notelist.displayOptions")}
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
      >
        <SlidersIcon size={15} />
        {changed && <span className="notes-options__dot" />}
      </button>
      <PopoverDialog
        open={open}
        anchorRef={button}
        onClose={() => setOpen(false)}
        label={t("notes:notelist.displayOptionsLabel")}
        className="notes-options"
        width={248}
        align="right"
        portal={false}
        takesFocus={false}
      >
        <div className="notes-options__group chip-row" data-arrows="horizontal">
          <div className="eyebrow">{t("notes:notelist.sort")}</div>
          {choice<NotesSort>("updated", sort, t("notes:notelist.lastEdited"), actions.setSort)}
          {choice<NotesSort>("created", sort, t("notes:notelist.dateCreated"), actions.setSort)}
          {choice<NotesSort>("title", sort, t("notes:notelist.title"), actions.setSort)}
        </div>
        <div className="notes-options__group chip-row" data-arrows="horizontal">
          <div className="eyebrow">{t("notes:notelist.view")}</div>
          {choice<DisplayMode>("grid", mode, t("notes:notelist.grid"), actions.setMode)}
          {choice<DisplayMode>("list", mode, t("notes:notelist.list"), actions.setMode)}
        </div>
        {tags.length > 0 && (
          <div className="notes-options__group chip-row" data-arrows="horizontal">
            <div className="eyebrow">{t("notes:notelist.tag")}</div>
            {choice("all", tag, t("notes:notelist.anyTag"), actions.setTag)}
            {tags.map((name) => choice(name, tag, `#${name}`, actions.setTag))}
          </div>
        )}
      </PopoverDialog>
    </>
  );
}

function NoteItem({ note, mode, tag, actions }: { note: Note; mode: DisplayMode; tag: string; actions: NoteListActions }) {
  const size = usePaneSize().sizeClass;
  const trashed = isTrashed(note);
  const title = note.title || t("notes:misc.untitled");
  const excerpt = noteExcerpt(note.body, mode === "grid" ? 160 : 110);
  const shownTags = mode === "grid" ? note.tags.slice(0, 3) : note.tags.slice(0, atLeast(size, "lg") ? 2 : atLeast(size, "md") ? 1 : 0);
  const hiddenTags = mode === "grid" ? note.tags.length - shownTags.length : 0;
  const menu = useContextMenu({
    contextMenuTitle: title,
    contextMenuSubtitle: relativeNoteDate(note.updatedAt),
    getContextMenuItems: (): ContextMenuItem[] =>
      trashed
        ? [
            { id: "restore", label: t("notes:notelist.restoreNote"), onSelect: () => actions.restore(note.id) },
            { id: "sep", type: "separator" },
            {
              id: "forever",
              label: t("notes:notelist.deleteForeverItem"),
              danger: true,
              onSelect: () => actions.askDeleteForever(note.id),
            },
          ]
        : [
            { id: "open", label: t("notes:notelist.openNote"), onSelect: () => actions.open(note.id) },
            {
              id: "reference",
              label: t("notes:notelist.referenceInZintra"),
              onSelect: () => addChatReference({ type: "note", id: note.id, label: title }),
            },
            ...(mode === "list"
              ? [{ id: "move", label: t("notes:notelist.moveToProject"), onSelect: () => actions.moveToProject(note) }]
              : []),
            { id: "sep", type: "separator" },
            { id: "trash", label: t("notes:notelist.moveToTrash"), danger: true, onSelect: () => actions.trash(note.id) },
          ],
  });
  const open = () => {
    if (!trashed) actions.open(note.id);
  };
  return (
    <div
      className={classNames(mode === "grid" ? "note-card" : "note-row", note.color && `note-tint--${note.color}`, trashed && "is-trashed")}
      data-note-id={note.id}
      role="listitem"
      data-arrows="horizontal"
      draggable={!trashed}
      onDragStart={(event) => {
        event.dataTransfer.setData(NOTE_DRAG_TYPE, note.id);
        event.dataTransfer.effectAllowed = "move";
      }}
      onContextMenu={menu.onContextMenu}
      {...middleClick(() => !trashed && actions.openInNewTab?.(note.id))}
    >
      <button
        type="button"
        className="note-item__open"
        onClick={open}
        aria-disabled={trashed || undefined}
        onContextMenu={menu.onContextMenu}
      >
        <span className="note-item__title">
          {title}
          {!trashed && note.share && (
            <span className="note-item__marker" title={t("notes:notelist.sharedWithYou")}>
              <ShareIcon size={13} />
            </span>
          )}
          {!trashed && isSharedByMe(note) && (
            <span className="note-item__marker note-item__marker--mine" title={t("notes:notelist.sharedByYou")}>
              <ShareIcon size={13} />
            </span>
          )}
          {isPinned(note) && (
            <span className="note-item__marker" title={t("notes:notelist.pinned")}>
              <PinIcon size={12} />
            </span>
          )}
        </span>
        <span className={classNames("note-item__excerpt", !excerpt && "is-empty")}>{excerpt || t("notes:misc.emptyNote")}</span>
      </button>
      <div className="note-item__meta">
        {shownTags.map((name) => (
          <button
            key={name}
            type="button"
            className={classNames("note-tag", tag === name && "is-active")}
            onClick={() => actions.setTag(name)}
          >
            #{name}
          </button>
        ))}
        {!trashed && <FolderBadge section="note" itemId={note.id} />}
        {hiddenTags > 0 && <span className="note-tag note-tag--more">{t("notes:notelist.moreTags", { count: hiddenTags })}</span>}
        {(mode === "grid" || atLeast(size, "sm")) && <span className="note-item__date">{relativeNoteDate(note.updatedAt)}</span>}
      </div>
      {trashed && mode === "grid" && (
        <div className="note-card__trash-actions">
          <button type="button" className="button button--ghost button--sm" onClick={() => actions.restore(note.id)}>
            <RestoreIcon size={13} />
            {t("notes:notelist.restore")}
          </button>
          <button type="button" className="button button--ghost button--sm is-danger" onClick={() => actions.askDeleteForever(note.id)}>
            <TrashIcon size={13} />
            {t("notes:notelist.deleteForever")}
          </button>
        </div>
      )}
    </div>
  );
}

function EmptyList({ view, onCreate }: { view: NotesView; onCreate(): void }) {
  if (view === "trash") return <EmptyState title={t("notes:notelist.trashEmpty")} />;
  if (view === "pinned") return <EmptyState title={t("notes:notelist.noPinned")} body={t("notes:notelist.noPinnedHint")} />;
  const action = { label: t("notes:notelist.createNote"), onClick: onCreate };
  if (view === "all") return <EmptyState title={t("notes:notelist.noNotes")} action={action} />;
  return <EmptyState title={t("notes:notelist.notebookEmpty")} action={action} />;
}

export function NoteList({ title, notes, view, tag, tags, sort, mode, actions }: Props) {
  const [query, setQuery] = useState("");
  const settled = useSettledText(query, SEARCH_PAUSE_MS);
  const inTrash = view === "trash";
  const shown = useMemo(
    () => sortNotes(searchNotes(filterByTag(filterNotes(notes, view), tag), settled), sort, !inTrash),
    [notes, view, tag, settled, sort, inTrash],
  );
  return (
    <section className="note-list" aria-label={title} data-region>
      <header className="note-list__header">
        <h1 className="note-list__title">{title}</h1>
        {!inTrash && (
          <button type="button" className="button button--primary button--sm" onClick={actions.createNote} data-testid="notes-new">
            {t("notes:notelist.newNote")}
          </button>
        )}
      </header>
      <div className="note-list__toolbar">
        <SearchInput value={query} onChange={setQuery} placeholder={t("notes:notelist.search")} />
        {inTrash ? (
          <button type="button" className="link-button" onClick={actions.emptyTrash} disabled={shown.length === 0}>
            {t("notes:notessidebar.emptyTrash")}
          </button>
        ) : (
          <>
            {tag !== "all" && (
              <button
                type="button"
                className="note-tag is-active"
                aria-label={t("notes:notelist.clearTag")}
                onClick={() => actions.setTag("all")}
              >
                #{tag} ×
              </button>
            )}
            <DisplayOptions sort={sort} mode={mode} tag={tag} tags={tags} actions={actions} />
          </>
        )}
      </div>
      {shown.length === 0 && !settled.trim() ? (
        <EmptyList view={view} onCreate={actions.createNote} />
      ) : (
        <div className={mode === "grid" ? "note-grid" : "note-rows"} role="list" data-arrows={mode === "grid" ? "both" : "vertical"}>
          {shown.map((note) => (
            <NoteItem key={note.id} note={note} mode={mode} tag={tag} actions={actions} />
          ))}
          {mode === "grid" && !inTrash && (
            <button type="button" className="note-card note-card--new" onClick={actions.createNote}>
              <span aria-hidden="true">+</span>
              {t("notes:notelist.newEntry")}
            </button>
          )}
        </div>
      )}
    </section>
  );
}
