// One open project: its header, an overview and one tab per section, the money
// band, and the dialogs that add things to it.
import { useRef, useState, type ReactNode } from "react";
import { t } from "../../appearance/i18n";
import { saveAttachmentAs } from "../../bridge/commands";
import { requestPage } from "../../frame/navigation";
import { ShareIcon } from "../../sharing/ShareControls";
import { shareLabel } from "../../sharing/shareRecords";
import { toggleTaskCompletion } from "../../tasks/recurrence";
import { useTasks } from "../../tasks/taskStore";
import { idsWithSteps } from "../../tasks/taskWindows";
import { TaskPanel } from "../../tasks/views/TaskPanel";
import { TaskRowList, type RowActions } from "../../tasks/views/TaskRows";
import { useContextMenuController, type ContextMenuItem } from "../../widgets/ContextMenu";
import { isValidMembership, type Folder, type FolderItem, type FolderSection, type ItemSection } from "../../folders/folderRecords";
import { useFolderDates, useFolderExpenses, useFolderItems, useFolderLinks } from "../../folders/folderStore";
import { UPLOAD_ACCEPT, UPLOAD_LIMIT_BYTES, uploadAttachment } from "../attachments";
import { isViewer } from "../folderSharing";
import { useNotes } from "../../notes/notesStore";
import { ADD_DIALOGS, ProjectDialogs, type OpenDialog } from "./ProjectDialogs";
import { ProjectHeader } from "./ProjectHeader";
import { ProjectOverview } from "./ProjectOverview";
import type { ProjectTab } from "./sectionIcons";
import { ExpenseRow, FinanceEntryRow, MoneyBand, PairList } from "./MoneySection";
import { DateRow, DeckRow, FileRow, LinkRow, NoteCard } from "./SectionRows";
import { useTaskArrangement } from "./useTaskArrangement";
import { useProjectRows } from "./useProjectRows";
import "../../tasks/views/tasks.css";

interface Props {
  folder: Folder;
  onBack: () => void;
  onEdit: () => void;
  onDelete: () => void;
}

export function ProjectDetail({ folder, onBack, onEdit, onDelete }: Props) {
  const { folderItems, create: createItem, remove: removeItem } = useFolderItems();
  const { tasks, create: createTask, update: updateTask, remove: removeTask } = useTasks();
  const expenses = useFolderExpenses();
  const dates = useFolderDates();
  const links = useFolderLinks();
  const { create: createNote } = useNotes();
  const project = useProjectRows(folder);
  const { rows, counts, sections, decks, participants, balances, people, attendees, attachments, now, myId, youLabel } = project;
  const menu = useContextMenuController();
  const [tab, setTab] = useState<ProjectTab>("overview");
  const [dialog, setDialog] = useState<OpenDialog | null>(null);
  const [selectedTaskId, setSelectedTaskId] = useState<string | null>(null);
  const [uploading, setUploading] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const viewer = isViewer(folder);
  const activeTab: ProjectTab = tab !== "overview" && !sections.includes(tab) ? "overview" : tab;

  const file = (section: ItemSection, itemId: string) => {
    if (!isValidMembership(folder.id, section, itemId)) return;
    if (folderItems.some((item) => item.folderId === folder.id && item.section === section && item.itemId === itemId)) return;
    createItem({ folderId: folder.id, section, itemId });
  };

  const mayRemove = (item: FolderItem) => !viewer && item.share === undefined;
  const removeFor = (item: FolderItem, deleteOwn?: () => void) =>
    mayRemove(item)
      ? () => {
          removeItem(item.id);
          deleteOwn?.();
        }
      : undefined;

  const ownRecordRemover = (item: FolderItem, record: { share?: unknown } | undefined, remove: (id: string) => void) =>
    removeFor(item, record && record.share === undefined ? () => remove(item.itemId) : undefined);

  const arrangement = useTaskArrangement(
    rows.tasks,
    tasks,
    project.setManualOrder,
    (child, parent) => updateTask(child, { parentId: parent }),
    !viewer,
  );
  const taskActions: RowActions = {
    onOpen: (task) => setSelectedTaskId(task.id),
    onToggle: (task) => {
      if (!viewer) updateTask(task.id, toggleTaskCompletion(task));
    },
    onDelete: (task) => deleteTask(task.id),
    ...arrangement.drag,
    now,
  };

  function deleteTask(id: string) {
    for (const doomed of idsWithSteps(tasks, id)) {
      removeTask(doomed);
      for (const item of folderItems) if (item.section === "task" && item.itemId === doomed && !item.share) removeItem(item.id);
    }
    if (selectedTaskId === id) setSelectedTaskId(null);
  }

  const upload = async (chosen: File) => {
    setNotice(null);
    if (chosen.size > UPLOAD_LIMIT_BYTES) {
      setNotice(t("projects:detail.overLimit", { name: chosen.name, limit: "25 MB" }));
      return;
    }
    setUploading(chosen.name);
    try {
      const record = await uploadAttachment(chosen);
      project.addAttachment(record);
      file("file", record.id);
    } catch (error) {
      console.warn("[zintra] upload failed:", error);
      setNotice(t("projects:detail.uploadFailed", { name: chosen.name }));
    } finally {
      setUploading(null);
    }
  };

  const addTo = (section: FolderSection) => {
    if (section === "note") {
      const note = createNote();
      file("note", note.id);
      requestPage({ page: "notes", noteId: note.id, returnFolderId: folder.id });
    } else if (section === "file") fileInput.current?.click();
    else setDialog(ADD_DIALOGS[section] ?? null);
  };

  const addLabel = (section: FolderSection) => t(`projects:add.${section}`);

  const openNewItemMenu = (anchor: HTMLElement) => {
    const box = anchor.getBoundingClientRect();
    menu.openAt(
      { clientX: box.left, clientY: box.bottom + 4, preventDefault: () => {}, stopPropagation: () => {} },
      {
        getContextMenuItems: () =>
          sections.map((section) => ({ id: section, label: addLabel(section).replace(/^\+ /, ""), onSelect: () => addTo(section) })),
      },
    );
  };

  const openMoreMenu = (anchor: HTMLElement) => {
    const box = anchor.getBoundingClientRect();
    const share: ContextMenuItem = {
      id: "share",
      label: t(folder.share ? "projects:detail.sharedWithYou" : "projects:detail.share"),
      icon: <ShareIcon />,
      onSelect: () => setDialog({ kind: "share" }),
    };
    const items: ContextMenuItem[] = folder.share
      ? [share]
      : [
          share,
          { id: "edit", label: t("projects:detail.editFolder"), onSelect: onEdit },
          { id: "sep", type: "separator" },
          { id: "delete", label: t("projects:detail.deleteFolder"), danger: true, onSelect: onDelete },
        ];
    menu.openAt(
      { clientX: box.left, clientY: box.bottom + 4, preventDefault: () => {}, stopPropagation: () => {} },
      { getContextMenuItems: () => items },
    );
  };

  function entries(section: FolderSection, limit?: number): ReactNode[] {
    const cut = <T,>(list: T[]) => (limit === undefined ? list : list.slice(0, limit));
    switch (section) {
      case "task":
        return rows.tasks.length === 0
          ? []
          : [
              <div key="tasks" className="project-tasks" onKeyDown={arrangement.onKeyDown}>
                <TaskRowList items={cut(rows.tasks)} actions={taskActions} resetKey={folder.id} />
                {arrangement.refusal && (
                  <div className="tasks-note tasks-note--refusal" role="status">
                    <span>{arrangement.refusal}</span>
                    <button type="button" className="pill-button" onClick={arrangement.dismissRefusal}>
                      {t("tasks:nesting.dismiss")}
                    </button>
                  </div>
                )}
              </div>,
            ];
      case "note":
        return cut(rows.notes).map((row) => <NoteCard key={row.item.id} row={row} youLabel={youLabel} onRemove={removeFor(row.item)} />);
      case "expense": {
        const expenseRows = cut(rows.expenses).map((row) => (
          <ExpenseRow
            key={row.item.id}
            row={row}
            participants={participants}
            myId={myId}
            youLabel={youLabel}
            onRemove={ownRecordRemover(row.item, row.record, expenses.remove)}
          />
        ));
        if (limit !== undefined) return expenseRows;
        const pairList =
          rows.expenses.length > 0 && participants.length > 1
            ? [<PairList key="pairs" balances={balances} participants={participants} />]
            : [];
        return [
          ...pairList,
          ...expenseRows,
          ...rows.financeEntries.map((row) => (
            <FinanceEntryRow
              key={row.item.id}
              row={row}
              youLabel={youLabel}
              onOpen={viewer ? undefined : () => setDialog({ kind: "financeEntry", id: row.item.itemId })}
              onRemove={removeFor(row.item)}
            />
          )),
        ];
      }
      case "file": {
        const byId = new Map(attachments.map((record) => [record.id, record]));
        const list = cut(rows.files).map((row) => (
          <FileRow
            key={row.item.id}
            item={row.item}
            file={byId.get(row.item.itemId)}
            youLabel={youLabel}
            onRemove={removeFor(row.item)}
            onDownload={() => {
              const name = byId.get(row.item.itemId)?.fileName || "attachment";
              saveAttachmentAs(row.item.itemId, name).catch((error) => {
                console.warn("[zintra] download failed:", error);
                setNotice(t("projects:detail.downloadFailed"));
              });
            }}
          />
        ));
        return uploading
          ? [
              <p key="uploading" className="project-row__meta">
                {t("projects:detail.uploading", { name: uploading })}
              </p>,
              ...list,
            ]
          : list;
      }
      case "date":
        return cut(rows.dates).map((row) => (
          <DateRow
            key={row.item.id}
            row={row}
            attendees={attendees}
            onEdit={viewer ? undefined : () => setDialog({ kind: "date", id: row.item.itemId })}
            onRemove={ownRecordRemover(row.item, row.record, dates.remove)}
          />
        ));
      case "link":
        return cut(rows.links).map((row) => (
          <LinkRow
            key={row.item.id}
            row={row}
            youLabel={youLabel}
            onEdit={viewer ? undefined : () => setDialog({ kind: "link", id: row.item.itemId })}
            onRemove={ownRecordRemover(row.item, row.record, links.remove)}
          />
        ));
      case "deck":
        return cut(rows.decks).map((row) => <DeckRow key={row.item.id} row={row} youLabel={youLabel} onRemove={removeFor(row.item)} />);
    }
  }

  const sectionBody = (section: FolderSection) => {
    const list = entries(section);
    return list.length > 0
      ? list
      : [
          <p key="empty" className="project-empty">
            {t(`projects:empty.${section}`)}
          </p>,
        ];
  };

  const selectedTask = selectedTaskId ? tasks.find((task) => task.id === selectedTaskId) : undefined;

  return (
    <div className="project-detail" data-testid="project-detail">
      <ProjectHeader
        folder={folder}
        people={people}
        share={shareLabel(folder, "sharing:label")}
        viewer={viewer}
        activeTab={activeTab}
        sections={sections}
        counts={counts}
        onBack={onBack}
        onTab={setTab}
        onShare={() => setDialog({ kind: "share" })}
        onNewItem={openNewItemMenu}
        onAdd={addTo}
        onMore={openMoreMenu}
        addLabel={addLabel}
      />
      <div className="project-body" data-region>
        {sections.includes("expense") && (rows.expenses.length > 0 || rows.financeEntries.length > 0) && (
          <MoneyBand balances={balances} summary={project.summary} participants={participants} />
        )}
        {activeTab === "overview" ? (
          <ProjectOverview sections={sections} counts={counts} entries={entries} onOpenSection={setTab} />
        ) : (
          <div className="project-rows" data-arrows="vertical" data-testid={`project-section-${activeTab}`}>
            {sectionBody(activeTab)}
          </div>
        )}
        {notice && <p className="project-notice">{notice}</p>}
      </div>
      <input
        ref={fileInput}
        type="file"
        hidden
        accept={UPLOAD_ACCEPT}
        onChange={(event) => {
          const chosen = event.target.files?.[0];
          event.target.value = "";
          if (chosen) void upload(chosen);
        }}
      />
      <ProjectDialogs
        dialog={dialog}
        onClose={() => setDialog(null)}
        folder={folder}
        file={file}
        unfiledDecks={decks.filter(
          (deck) => !rows.decks.some((row) => row.item.itemId === deck.id) && isValidMembership(folder.id, "deck", deck.id),
        )}
        participants={participants.length}
      />
      {selectedTask && (
        <TaskPanel
          key={selectedTask.id}
          task={selectedTask}
          tasks={tasks}
          onChange={(patch) => updateTask(selectedTask.id, patch)}
          onClose={() => setSelectedTaskId(null)}
          onDelete={() => deleteTask(selectedTask.id)}
          onCreateSubtask={(title, parentId) => createTask({ title, parentId })}
          onCycleStatus={(task) => taskActions.onToggle(task)}
          onDeleteSubtask={(id) => deleteTask(id)}
          onOpenTask={(id) => setSelectedTaskId(id)}
          onSplitRecurring={(originalPatch, futureTask) => {
            updateTask(selectedTask.id, originalPatch);
            const created = createTask(futureTask);
            file("task", created.id);
            setSelectedTaskId(created.id);
          }}
        />
      )}
    </div>
  );
}
