// The library's sidebar: the collections, the notebook tree, tags and trash.
import { useMemo, useState, type DragEvent } from "react";
import { t } from "../../appearance/i18n";
import { classNames } from "../../widgets/classNames";
import { useContextMenu } from "../../widgets/ContextMenu";
import { ChevronIcon, FolderIcon, TrashIcon } from "../../widgets/icons";
import { buildFolderTree, type FolderNode } from "../notebooks";
import { allTags, filterNotes, isTrashed, viewKey, type NotesView } from "../noteFilters";
import type { Note, NoteFolder } from "../noteRecord";

export const NOTE_DRAG_TYPE = "text/note-id";

export interface SidebarActions {
  setView(view: NotesView): void;
  createNotebook(parentId: string | null): void;
  renameNotebook(id: string, name: string): void;
  deleteNotebook(id: string): void;
  moveNote(noteId: string, folderId: string): void;
  toggleTag(tag: string): void;
  emptyTrash(): void;
}

interface Props {
  notes: Note[];
  folders: NoteFolder[];
  view: NotesView;
  tag: string;
  actions: SidebarActions;
}

function liveCountsByFolder(notes: readonly Note[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const note of notes) if (!isTrashed(note) && note.folderId) counts.set(note.folderId, (counts.get(note.folderId) ?? 0) + 1);
  return counts;
}

function SidebarEntry({
  label,
  count,
  active,
  disabled,
  onSelect,
}: {
  label: string;
  count: number;
  active: boolean;
  disabled?: boolean;
  onSelect(): void;
}) {
  return (
    <button
      type="button"
      className={classNames("notes-sidebar__entry", active && "is-active")}
      disabled={disabled}
      aria-current={active || undefined}
      onClick={onSelect}
    >
      <span className="notes-sidebar__label">{label}</span>
      <span className="notes-sidebar__count">{count}</span>
    </button>
  );
}

function NotebookRow({
  node,
  counts,
  view,
  collapsed,
  onToggle,
  actions,
}: {
  node: FolderNode;
  counts: Map<string, number>;
  view: NotesView;
  collapsed: boolean;
  onToggle(): void;
  actions: SidebarActions;
}) {
  const { folder, depth, children } = node;
  const [renaming, setRenaming] = useState(false);
  const [draft, setDraft] = useState(folder.name);
  const [dropping, setDropping] = useState(false);
  const name = folder.name || t("notes:misc.untitled");
  const total = useMemo(() => {
    const sum = (current: FolderNode): number =>
      (counts.get(current.folder.id) ?? 0) + current.children.reduce((acc, child) => acc + sum(child), 0);
    return sum(node);
  }, [counts, node]);
  const menu = useContextMenu({
    contextMenuTitle: name,
    getContextMenuItems: () => [
      {
        id: "rename",
        label: t("notes:notessidebar.rename"),
        onSelect: () => {
          setDraft(folder.name);
          setRenaming(true);
        },
      },
      { id: "sub", label: t("notes:notessidebar.newSubNotebook"), onSelect: () => actions.createNotebook(folder.id) },
      { id: "sep", type: "separator" },
      { id: "delete", label: t("notes:notessidebar.deleteNotebook"), danger: true, onSelect: () => actions.deleteNotebook(folder.id) },
    ],
  });
  const commitRename = () => {
    setRenaming(false);
    const trimmed = draft.trim();
    if (trimmed && trimmed !== folder.name) actions.renameNotebook(folder.id, trimmed);
  };
  const acceptsDrop = (event: DragEvent) => event.dataTransfer.types.includes(NOTE_DRAG_TYPE);
  const active = typeof view !== "string" && view.folderId === folder.id;
  return (
    <div
      className={classNames("notes-sidebar__notebook", active && "is-active", dropping && "is-drop-target")}
      style={{ paddingLeft: `${depth * 0.75 + 0.5}rem` }}
      data-notebook-id={folder.id}
      data-arrows="horizontal"
      onContextMenu={menu.onContextMenu}
      onDragOver={(event) => {
        if (!acceptsDrop(event)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = "move";
        setDropping(true);
      }}
      onDragLeave={() => setDropping(false)}
      onDrop={(event) => {
        setDropping(false);
        const noteId = event.dataTransfer.getData(NOTE_DRAG_TYPE);
        if (!noteId) return;
        event.preventDefault();
        actions.moveNote(noteId, folder.id);
      }}
    >
      {children.length > 0 ? (
        <button
          type="button"
          className="notes-sidebar__toggle"
          aria-label={collapsed ? t("notes:notessidebar.expand") : t("notes:notessidebar.collapse")}
          aria-expanded={!collapsed}
          onClick={onToggle}
        >
          <ChevronIcon size={12} open={!collapsed} />
        </button>
      ) : (
        <span className="notes-sidebar__toggle-space" />
      )}
      {renaming ? (
        <input
          className="notes-sidebar__rename"
          value={draft}
          autoFocus
          aria-label={t("notes:notessidebar.notebookName")}
          data-own-escape
          onChange={(event) => setDraft(event.target.value)}
          onBlur={commitRename}
          onKeyDown={(event) => {
            if (event.key === "Enter") commitRename();
            if (event.key === "Escape") {
              event.stopPropagation();
              setRenaming(false);
            }
          }}
        />
      ) : (
        <button
          type="button"
          className="notes-sidebar__entry notes-sidebar__entry--notebook"
          aria-current={active || undefined}
          onClick={() => actions.setView({ folderId: folder.id })}
        >
          <FolderIcon size={14} />
          <span className="notes-sidebar__label">{name}</span>
          <span className="notes-sidebar__count">{total}</span>
        </button>
      )}
    </div>
  );
}

export function NotesSidebar({ notes, folders, view, tag, actions }: Props) {
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  const tree = useMemo(() => buildFolderTree(folders), [folders]);
  const counts = useMemo(() => liveCountsByFolder(notes), [notes]);
  const live = useMemo(() => filterNotes(notes, "all"), [notes]);
  const folderIds = useMemo(() => new Set(folders.map((folder) => folder.id)), [folders]);
  const unfiled = live.filter((note) => !note.folderId || !folderIds.has(note.folderId)).length;
  const pinned = filterNotes(notes, "pinned").length;
  const shared = filterNotes(notes, "shared").length;
  const trashed = filterNotes(notes, "trash").length;
  const tags = useMemo(() => allTags(live), [live]);
  const current = viewKey(view);
  const entry = (target: NotesView, label: string, count: number, disabled = false) => (
    <SidebarEntry
      key={viewKey(target)}
      label={label}
      count={count}
      active={current === viewKey(target)}
      disabled={disabled}
      onSelect={() => actions.setView(target)}
    />
  );
  const rows = (nodes: FolderNode[]): JSX.Element[] =>
    nodes.flatMap((node) => [
      <NotebookRow
        key={node.folder.id}
        node={node}
        counts={counts}
        view={view}
        collapsed={collapsed.has(node.folder.id)}
        onToggle={() =>
          setCollapsed((previous) => {
            const next = new Set(previous);
            if (!next.delete(node.folder.id)) next.add(node.folder.id);
            return next;
          })
        }
        actions={actions}
      />,
      ...(collapsed.has(node.folder.id) ? [] : rows(node.children)),
    ]);
  return (
    <nav className="notes-sidebar" aria-label={t("notes:notessidebar.heading")} data-arrows="vertical" data-region>
      <h2 className="notes-sidebar__heading">{t("notes:notessidebar.heading")}</h2>
      {entry("all", t("notes:filter.allNotes"), live.length)}
      {entry("pinned", t("notes:filter.pinned"), pinned, pinned === 0)}
      {entry("shared", t("notes:notessidebar.sharedWithMe"), shared, shared === 0)}
      {entry("unfiled", t("notes:filter.unfiled"), unfiled)}
      <div className="notes-sidebar__section">
        <span>{t("notes:notessidebar.sections")}</span>
        <button
          type="button"
          className="notes-sidebar__add"
          aria-label={t("notes:notessidebar.newSection")}
          title={t("notes:notessidebar.newSection")}
          onClick={() => actions.createNotebook(null)}
        >
          +
        </button>
      </div>
      {rows(tree)}
      <button type="button" className="notes-sidebar__new-section" onClick={() => actions.createNotebook(null)}>
        + {t("notes:notessidebar.newSection")}
      </button>
      {tags.length > 0 && (
        <div className="notes-sidebar__tags">
          <div className="notes-sidebar__section">
            <span>{t("notes:notessidebar.tags")}</span>
          </div>
          <div className="notes-sidebar__tag-list">
            {tags.map((name) => (
              <button
                key={name}
                type="button"
                className={classNames("note-tag", tag === name && "is-active")}
                aria-pressed={tag === name}
                onClick={() => actions.toggleTag(name)}
              >
                #{name}
              </button>
            ))}
          </div>
        </div>
      )}
      <div className="notes-sidebar__bottom">
        <button
          type="button"
          className={classNames("notes-sidebar__entry", current === "trash" && "is-active")}
          aria-current={current === "trash" || undefined}
          onClick={() => actions.setView("trash")}
        >
          <TrashIcon size={14} />
          <span className="notes-sidebar__label">{t("notes:filter.trash")}</span>
          <span className="notes-sidebar__count">{trashed}</span>
        </button>
        {current === "trash" && trashed > 0 && (
          <button type="button" className="notes-sidebar__empty-trash" onClick={actions.emptyTrash}>
            {t("notes:notessidebar.emptyTrash")}
          </button>
        )}
      </div>
    </nav>
  );
}
