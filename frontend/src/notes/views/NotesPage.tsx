// The Notes page: the library, or the note page while a note is open.
import { useCallback, useEffect, useMemo, useState } from "react";
import { t } from "../../appearance/i18n";
import { requestBack } from "../../frame/navigation";
import { atLeast, usePaneSize } from "../../frame/paneSize";
import type { PageProps } from "../../frame/pageTypes";
import { createCell, memberOf } from "../../storage/cell";
import { MoveToFolderDialog } from "../../folders/MoveToFolderDialog";
import { ConfirmDialog } from "../../widgets/ConfirmDialog";
import { folderPath } from "../notebooks";
import { allTags, filterNotes, isTrashed, viewKey, viewLabel, type NotesSort, type NotesView } from "../noteFilters";
import type { Note } from "../noteRecord";
import { useNoteFolders, useNotes } from "../notesStore";
import { NoteList, type DisplayMode, type NoteListActions } from "./NoteList";
import { NotePage } from "./NotePage";
import { NotesSidebar, type SidebarActions } from "./NotesSidebar";
import "./notes.css";

const sortCell = createCell<NotesSort>({
  key: "zintra.notesSort",
  defaultValue: "updated",
  parse: memberOf(["updated", "created", "title"] as const),
});
const modeCell = createCell<DisplayMode>({ key: "zintra.notesViewMode", defaultValue: "list", parse: memberOf(["grid", "list"] as const) });

export default function NotesPage({ context, updateContext, setTitle, openInNewTab }: PageProps) {
  const { notes, loaded, saveState, create, update, remove, trash, restore } = useNotes();
  const folderStore = useNoteFolders();
  const { folders } = folderStore;
  const size = usePaneSize();
  const [openId, setOpenId] = useState<string | null>(context.noteId ?? null);
  const [view, setView] = useState<NotesView>(context.folderId ? { folderId: context.folderId } : "all");
  const [tag, setTag] = useState("all");
  const [sort, setSort] = useState<NotesSort>(sortCell.read);
  const [mode, setMode] = useState<DisplayMode>(modeCell.read);
  const [confirmForever, setConfirmForever] = useState<string | null>(null);
  const [moving, setMoving] = useState<Note | null>(null);
  const [createdLast, setCreatedLast] = useState<string | null>(null);
  const [libraryOpen, setLibraryOpen] = useState(false);
  const returnFolderId = context.returnFolderId;

  useEffect(() => {
    if (context.noteId !== undefined) setOpenId(context.noteId);
  }, [context.noteId]);
  useEffect(() => {
    if (context.folderId) setView({ folderId: context.folderId });
  }, [context.folderId]);

  const openNote = notes.find((note) => note.id === openId) ?? null;

  const open = useCallback(
    (id: string) => {
      setOpenId(id);
      updateContext({ noteId: id });
    },
    [updateContext],
  );
  const close = useCallback(() => {
    setOpenId(null);
    updateContext({ noteId: undefined });
  }, [updateContext]);

  useEffect(() => {
    if (!openId) {
      setTitle(undefined);
      return;
    }
    if (!loaded) return;
    if (!openNote || isTrashed(openNote)) {
      close();
      return;
    }
    setTitle(t("notes:page.tabTitle", { title: openNote.title.trim() || t("notes:misc.untitled") }));
  }, [openId, openNote, loaded, setTitle, close]);

  // A notebook deleted elsewhere takes its view with it.
  useEffect(() => {
    if (typeof view !== "string" && folderStore.loaded && !folders.some((folder) => folder.id === view.folderId)) setView("all");
  }, [view, folders, folderStore.loaded]);

  const chooseView = (next: NotesView) => {
    setView(next);
    setTag("all");
    setLibraryOpen(false);
  };

  const createNote = () => {
    const note = create({ title: "", ...(typeof view !== "string" ? { folderId: view.folderId } : {}) });
    setCreatedLast(note.id);
    open(note.id);
  };

  const emptyTrash = () => {
    for (const note of filterNotes(notes, "trash")) remove(note.id);
  };

  const sidebarActions: SidebarActions = {
    setView: chooseView,
    createNotebook: (parentId) => {
      const folder = folderStore.create({ name: t("notes:misc.untitled"), parentId });
      chooseView({ folderId: folder.id });
    },
    renameNotebook: (id, name) => folderStore.update(id, { name }),
    deleteNotebook: (id) => folderStore.remove(id),
    moveNote: (noteId, folderId) => update(noteId, { folderId }),
    toggleTag: (name) => setTag((current) => (current === name ? "all" : name)),
    emptyTrash,
  };

  const listActions: NoteListActions = {
    open,
    openInNewTab:
      openInNewTab &&
      ((id) => {
        const note = notes.find((candidate) => candidate.id === id);
        const title = t("notes:page.tabTitle", { title: note?.title.trim() || t("notes:misc.untitled") });
        openInNewTab({ page: "notes", context: { noteId: id } }, title);
      }),
    createNote,
    trash,
    restore,
    askDeleteForever: setConfirmForever,
    moveToProject: setMoving,
    emptyTrash,
    setTag,
    setSort: (next) => {
      setSort(next);
      sortCell.write(next);
    },
    setMode: (next) => {
      setMode(next);
      modeCell.write(next);
    },
  };

  const linkTargets = useMemo(
    () => notes.filter((note) => note.id !== openId && !isTrashed(note)).map((note) => ({ id: note.id, title: note.title })),
    [notes, openId],
  );
  const tags = useMemo(() => allTags(filterNotes(notes, "all")), [notes]);

  if (openId) {
    return (
      <div className="page notes-root" data-testid="page-notes" data-loaded={loaded}>
        {openNote && (
          <NotePage
            key={openNote.id}
            note={openNote}
            notes={notes}
            folders={folders}
            linkTargets={linkTargets}
            saveState={saveState[openNote.id]}
            autoFocusBody={createdLast === openNote.id}
            backLabel={returnFolderId ? t("notes:noteeditor.backToFolders") : undefined}
            onBack={returnFolderId ? requestBack : close}
            onUpdate={(patch) => update(openNote.id, patch)}
            onDelete={() => {
              trash(openNote.id);
              close();
            }}
            onOpenNote={open}
          />
        )}
      </div>
    );
  }

  const title =
    typeof view === "string"
      ? viewLabel(view)
      : folderPath(folders, view.folderId)
          .map((folder) => folder.name || t("notes:misc.untitled"))
          .join(" / ");
  const wide = atLeast(size.sizeClass, "md");
  const sidebar = <NotesSidebar notes={notes} folders={folders} view={view} tag={tag} actions={sidebarActions} />;
  return (
    <div className="page notes-root notes-page" data-testid="page-notes" data-loaded={loaded}>
      {wide ? (
        sidebar
      ) : (
        <>
          <button
            type="button"
            className="notes-page__library-button"
            aria-label={t("notes:notessidebar.openLibrary")}
            onClick={() => setLibraryOpen(true)}
          >
            <span>{t("notes:notessidebar.library")}</span>
          </button>
          {libraryOpen && (
            <div
              className="notes-page__library-overlay"
              onMouseDown={(event) => {
                if (event.target === event.currentTarget) setLibraryOpen(false);
              }}
            >
              {sidebar}
            </div>
          )}
        </>
      )}
      <NoteList
        key={viewKey(view)}
        title={title}
        notes={notes}
        view={view}
        tag={tag}
        tags={tags}
        sort={sort}
        mode={mode}
        actions={listActions}
      />
      <MoveToFolderDialog
        open={moving !== null}
        section="note"
        itemId={moving?.id ?? ""}
        itemLabel={moving?.title || t("notes:misc.untitledNote")}
        onClose={() => setMoving(null)}
      />
      <ConfirmDialog
        open={confirmForever !== null}
        title={t("notes:notelist.deleteForeverTitle")}
        message={t("notes:notelist.deleteForeverMessage")}
        confirmLabel={t("notes:notelist.deleteForeverItem")}
        onConfirm={() => {
          if (confirmForever) remove(confirmForever);
          setConfirmForever(null);
        }}
        onCancel={() => setConfirmForever(null)}
      />
    </div>
  );
}
