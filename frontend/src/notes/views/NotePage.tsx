// One open note: the way back, status and options, title, notebook, colour,
// tags, the editor, the notes that link here and the outline rail.
import { useEffect, useMemo, useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import { atLeast, usePaneSize } from "../../frame/paneSize";
import { MoveToFolderDialog } from "../../folders/MoveToFolderDialog";
import { ShareDialog } from "../../sharing/ShareControls";
import { changedByAssistant, useNoteActivity } from "../noteActivity";
import { FolderBadge } from "../FolderBadge";
import { isSharedByMe, personName } from "../../sharing/shareRecords";
import { classNames } from "../../widgets/classNames";
import { ConfirmDialog } from "../../widgets/ConfirmDialog";
import { useDismiss } from "../../widgets/dismiss";
import { MoreIcon, PinIcon } from "../../widgets/icons";
import { Select, type SelectOption } from "../../widgets/Select";
import { TagInput } from "../../widgets/TagInput";
import { folderPath } from "../notebooks";
import { linkedFrom } from "../noteFilters";
import { canEditNote, NOTE_COLORS, type Note, type NoteColor, type NoteFolder, type SaveState } from "../noteRecord";
import { relativeNoteDate } from "../noteText";
import { CollabPresence } from "../collab/CollabPresence";
import { useNoteCollab } from "../collab/useNoteCollab";
import { filesOf, hasFiles } from "../attachments/attachmentFiles";
import type { BlockEditorHandle } from "../editor/BlockEditor";
import type { OutlineEntry } from "../editor/headingOutline";
import { NoteBody } from "./NoteBody";
import { OutlineRail } from "./OutlineRail";

export interface LinkTarget {
  id: string;
  title: string;
}

interface Props {
  note: Note;
  notes: Note[];
  folders: NoteFolder[];
  linkTargets: LinkTarget[];
  saveState?: SaveState;
  autoFocusBody: boolean;
  backLabel?: string;
  onBack(): void;
  onUpdate(patch: Partial<Note>): void;
  onDelete(): void;
  onOpenNote(id: string): void;
}

const UNFILED = "__unfiled__";
const NO_COLOR = "__none__";

const BADGE_MS = 6000;

/**
 * For a while after the editor took in an outside change: "Updated by Zintra"
 * when the assistant is writing here or wrote into this note lately, else
 * "Updated on another device".
 */
function useExternalBadge(note: Note, activity: ReturnType<typeof useNoteActivity>): [string | null, (changed: number) => void] {
  const [shown, setShown] = useState<{ noteId: string; label: string } | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  const lastHere = useRef<{ noteId: string; at: number } | null>(null);
  if (activity.match === "this" && activity.activity) lastHere.current = { noteId: note.id, at: activity.activity.at };
  useEffect(() => () => clearTimeout(timer.current), []);
  const raise = (changed: number) => {
    if (changed < 1) return;
    const byAssistant = changedByAssistant(note, lastHere.current?.noteId === note.id ? lastHere.current.at : null);
    clearTimeout(timer.current);
    setShown({ noteId: note.id, label: t(byAssistant ? "notes:noteeditor.updatedByAi" : "notes:noteeditor.updatedElsewhere") });
    timer.current = setTimeout(() => setShown(null), BADGE_MS);
  };
  return [shown?.noteId === note.id ? shown.label : null, raise];
}

function SaveStatus({ note, saveState }: { note: Note; saveState?: SaveState }) {
  if (saveState === "pending") return <span className="note-page__status">{t("notes:noteeditor.saving")}</span>;
  if (saveState === "error") return <span className="note-page__status is-danger">{t("notes:noteeditor.notSaved")}</span>;
  if (saveState === "local") return <span className="note-page__status">{t("notes:noteeditor.savedLocally")}</span>;
  return <span className="note-page__status">{t("notes:noteeditor.edited", { when: relativeNoteDate(note.updatedAt) })}</span>;
}

function OptionsMenu({
  note,
  onUpdate,
  onAskDelete,
  onShare,
  onMove,
}: {
  note: Note;
  onUpdate: Props["onUpdate"];
  onAskDelete(): void;
  onShare(): void;
  onMove(): void;
}) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  useDismiss([button, menu], open, () => setOpen(false));
  const sharedWithMe = note.share !== undefined;
  const item = (label: string, action: () => void, danger = false) => (
    <button
      type="button"
      role="menuitem"
      className={classNames("context-menu__item", danger && "is-danger")}
      onClick={() => {
        setOpen(false);
        action();
      }}
    >
      <span className="context-menu__label">{label}</span>
    </button>
  );
  return (
    <div className="note-page__options">
      <button
        ref={button}
        type="button"
        className="icon-button"
        aria-label={t("notes:noteeditor.moreOptions")}
        title={t("notes:noteeditor.moreOptions")}
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
      >
        <MoreIcon size={16} />
      </button>
      {open && (
        <div ref={menu} className="context-menu note-page__menu" role="menu" data-arrows="vertical">
          {!sharedWithMe &&
            item(note.pinned ? t("notes:noteeditor.unpin") : t("notes:noteeditor.pin"), () => onUpdate({ pinned: !note.pinned }))}
          {item(
            sharedWithMe
              ? t("notes:noteeditor.sharedWithYou")
              : isSharedByMe(note)
                ? t("notes:noteeditor.sharing")
                : t("notes:noteeditor.share"),
            onShare,
          )}
          {item(t("notes:noteeditor.moveToFolder"), onMove)}
          {!sharedWithMe && <div className="context-menu__separator" role="separator" />}
          {!sharedWithMe && item(t("notes:noteeditor.deleteNote"), onAskDelete, true)}
        </div>
      )}
    </div>
  );
}

export function NotePage({
  note,
  notes,
  folders,
  linkTargets,
  saveState,
  autoFocusBody,
  backLabel,
  onBack,
  onUpdate,
  onDelete,
  onOpenNote,
}: Props) {
  const size = usePaneSize();
  const [askDelete, setAskDelete] = useState(false);
  const [sharing, setSharing] = useState(false);
  const [moving, setMoving] = useState(false);
  const [outline, setOutline] = useState<OutlineEntry[]>([]);
  const activity = useNoteActivity(note);
  const [externalBadge, raiseExternalBadge] = useExternalBadge(note, activity);
  const editor = useRef<BlockEditorHandle>(null);
  const scroll = useRef<HTMLDivElement>(null);
  const editable = canEditNote(note);
  const sharedWithMe = note.share !== undefined;
  const collaborative = editable && (sharedWithMe || isSharedByMe(note));
  const collab = useNoteCollab(note.id, collaborative);
  useEffect(() => setOutline([]), [note.id]);
  const path = folderPath(folders, note.folderId);
  const back =
    backLabel ??
    (path.length > 0
      ? t("notes:noteeditor.backTo", { place: path.map((folder) => folder.name || t("notes:misc.untitled")).join(" / ") })
      : t("notes:noteeditor.backToNotes"));
  const backlinks = useMemo(() => linkedFrom(notes, note.id), [notes, note.id]);
  const notebookOptions = useMemo<SelectOption<string>[]>(
    () => [
      { value: UNFILED, label: t("notes:noteeditor.unfiled") },
      ...folders.map((folder) => ({
        value: folder.id,
        label: folderPath(folders, folder.id)
          .map((step) => step.name || t("notes:misc.untitled"))
          .join(" / "),
      })),
    ],
    [folders],
  );
  const colorOptions: SelectOption<string>[] = [
    { value: NO_COLOR, label: t("notes:noteeditor.noColor") },
    ...NOTE_COLORS.map((color) => ({
      value: color,
      label: t(`notes:colors.${color}`),
      swatch: `rgb(var(--t-cat-${color === "ink3" ? "ink-faint" : color}))`,
    })),
  ];

  return (
    <div className={classNames("note-page", note.color && `note-tint--${note.color}`)} data-testid="note-page" data-note-id={note.id}>
      <header className="note-page__header" data-region data-arrows="horizontal">
        <button type="button" className="note-page__back" onClick={onBack}>
          ← {back}
        </button>
        <div className="note-page__header-right">
          {collab && <CollabPresence provider={collab.provider} />}
          {note.pinned && (
            <span className="note-page__pinned">
              <PinIcon size={13} />
              {atLeast(size.sizeClass, "sm") && t("notes:noteeditor.pinned")}
            </span>
          )}
          {activity.match ? (
            <span className="note-page__badge note-page__badge--live" role="status" data-testid="note-ai-activity">
              {t(activity.match === "this" ? "notes:noteeditor.aiEditingThis" : "notes:noteeditor.aiEditingSome")}
            </span>
          ) : externalBadge ? (
            <span className="note-page__badge">{externalBadge}</span>
          ) : (
            <SaveStatus note={note} saveState={saveState} />
          )}
          <OptionsMenu
            note={note}
            onUpdate={onUpdate}
            onAskDelete={() => setAskDelete(true)}
            onShare={() => setSharing(true)}
            onMove={() => setMoving(true)}
          />
        </div>
      </header>
      {saveState === "error" && <div className="note-page__banner is-danger">{t("notes:noteeditor.errorBanner")}</div>}
      {saveState === "conflict" && <div className="note-page__banner">{t("notes:noteeditor.conflictBanner")}</div>}
      <div
        className="note-page__scroll"
        ref={scroll}
        onMouseDown={(event) => {
          if (event.button !== 0 || !editable || editor.current?.containsTarget(event.target as Node)) return;
          if ((event.target as Element).closest("input, button, textarea, select, a, [role=dialog], .tag-input, .select")) return;
          event.preventDefault();
          editor.current?.focusTrailingTextBlock();
        }}
        onDragOver={(event) => {
          if (!hasFiles(event.dataTransfer)) return;
          event.preventDefault();
          event.dataTransfer.dropEffect = "copy";
        }}
        onDrop={(event) => {
          const files = filesOf(event.dataTransfer);
          if (files.length === 0 || !editable) return;
          event.preventDefault();
          editor.current?.insertFilesAt(files, event.clientX, event.clientY);
        }}
      >
        <OutlineRail outline={outline} scrollArea={scroll} />
        <div className="note-page__column" data-region>
          <FolderBadge section="note" itemId={note.id} className="note-page__folder" />
          <input
            className="note-page__title"
            value={note.title}
            placeholder={t("notes:noteeditor.titlePlaceholder")}
            aria-label={t("notes:noteeditor.titlePlaceholder")}
            spellCheck={false}
            readOnly={!editable}
            onChange={(event) => onUpdate({ title: event.target.value })}
            data-testid="note-title"
          />
          <div className="note-page__meta" data-arrows="horizontal">
            {sharedWithMe ? (
              <span className="note-page__shared-by">
                {t("notes:noteeditor.sharedBy", { name: personName(note.share?.owner) })} ·{" "}
                {editable ? t("notes:noteeditor.canEdit") : t("notes:noteeditor.viewOnly")}
              </span>
            ) : (
              <>
                <Select
                  value={note.folderId ?? UNFILED}
                  options={notebookOptions}
                  inlineLabel={t("notes:noteeditor.notebook")}
                  onChange={(value) => onUpdate({ folderId: value === UNFILED ? null : value })}
                />
                <Select
                  value={note.color ?? NO_COLOR}
                  options={colorOptions}
                  inlineLabel={t("notes:noteeditor.color")}
                  onChange={(value) => onUpdate({ color: value === NO_COLOR ? null : (value as NoteColor) })}
                />
              </>
            )}
          </div>
          {editable ? (
            <TagInput
              tags={note.tags}
              onChange={(tags) => onUpdate({ tags })}
              placeholder={note.tags.length === 0 ? t("notes:noteeditor.addTag") : undefined}
            />
          ) : (
            <div className="note-page__tags chip-row">
              {note.tags.map((tag) => (
                <span key={tag} className="note-tag">
                  #{tag}
                </span>
              ))}
            </div>
          )}
          <NoteBody
            ref={editor}
            note={note}
            linkTargets={linkTargets}
            editable={editable}
            provider={collab?.provider ?? null}
            collaborative={collaborative}
            autoFocus={autoFocusBody}
            onUpdate={onUpdate}
            onOutlineChange={setOutline}
            onExternalChange={raiseExternalBadge}
          />
          {backlinks.length > 0 && (
            <section className="note-page__backlinks" aria-label={t("notes:noteeditor.linkedFrom", { count: backlinks.length })}>
              <h2 className="eyebrow">{t("notes:noteeditor.linkedFrom", { count: backlinks.length })}</h2>
              <div data-arrows="vertical">
                {backlinks.map((other) => (
                  <button key={other.id} type="button" className="note-page__backlink" onClick={() => onOpenNote(other.id)}>
                    <span>{other.title || t("notes:misc.untitled")}</span>
                    <span className="note-item__date">{relativeNoteDate(other.updatedAt)}</span>
                  </button>
                ))}
              </div>
            </section>
          )}
        </div>
      </div>
      <MoveToFolderDialog
        open={moving}
        section="note"
        itemId={note.id}
        itemLabel={note.title || t("notes:misc.untitledNote")}
        onClose={() => setMoving(false)}
      />
      <ShareDialog
        target={{ collection: "notes", objectId: note.id, title: note.title, noun: "note", share: note.share, sharedWith: note.sharedWith }}
        open={sharing}
        onClose={() => setSharing(false)}
      />
      <ConfirmDialog
        open={askDelete}
        title={t("notes:noteeditor.trashTitle")}
        message={t("notes:noteeditor.trashMessage")}
        confirmLabel={t("notes:noteeditor.trashConfirm")}
        onConfirm={() => {
          setAskDelete(false);
          onDelete();
        }}
        onCancel={() => setAskDelete(false)}
      />
    </div>
  );
}
