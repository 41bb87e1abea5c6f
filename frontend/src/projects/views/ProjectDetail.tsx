// One open project: its header, an overview and one tab per section, the money
// band, and the dialogs that add things to it.
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { t } from "../../appearance/i18n";
import { logFailure, saveAttachmentAs } from "../../bridge/commands";
import { requestPage } from "../../frame/navigation";
import { ShareDialog, ShareIcon } from "../../sharing/ShareControls";
import { shareLabel } from "../../sharing/shareRecords";
import { inferEnergy } from "../../tasks/energy";
import { toggleTaskCompletion } from "../../tasks/recurrence";
import type { Task } from "../../tasks/taskRecord";
import { useTasks } from "../../tasks/taskStore";
import { idsWithSteps } from "../../tasks/taskWindows";
import { TaskComposer } from "../../tasks/views/TaskComposer";
import { TaskPanel } from "../../tasks/views/TaskPanel";
import { TaskRowList, type RowActions } from "../../tasks/views/TaskRows";
import { useContextMenuController, type ContextMenuItem } from "../../widgets/ContextMenu";
import { FolderIcon, Icon, MoreIcon } from "../../widgets/icons";
import { classNames } from "../../widgets/classNames";
import { listAttachments, UPLOAD_ACCEPT, UPLOAD_LIMIT_BYTES, uploadAttachment, type AttachmentRecord } from "../attachments";
import { financeEntriesSummary, folderBalances, folderParticipants } from "../balances";
import { isValidMembership, type Folder, type FolderItem, type FolderSection, type ItemSection } from "../../folders/folderRecords";
import { useFolderDates, useFolderExpenses, useFolderItems, useFolderLinks } from "../../folders/folderStore";
import { isViewer } from "../folderSharing";
import { folderPeople } from "../../folders/memberships";
import { useIdentity } from "../identity";
import { deckSummaries, noteSummaries, useMembers } from "../memberRecords";
import { useFlashcards } from "../../flashcards/flashcardStore";
import { useNotes } from "../../notes/notesStore";
import { uniqueCategoryNames } from "../../finance/balances";
import { useFinance } from "../../finance/financeStore";
import { EntryForm } from "../../finance/views/FinanceForms";
import { projectRows, shownSections, tabCounts } from "../projectRows";
import { AddItemsDialog, DateDialog, LinkDialog } from "./ItemDialogs";
import { ExpenseRow, FinanceEntryRow, MoneyBand, PairList } from "./MoneySection";
import { Avatar } from "./rowParts";
import { DateRow, DeckRow, FileRow, LinkRow, NoteCard } from "./SectionRows";
import { useManualTaskOrder, useTaskArrangement } from "./useTaskArrangement";
import "../../tasks/views/tasks.css";

const SECTION_ICONS: Record<FolderSection, string> = {
  task: "tasks",
  note: "notes",
  expense: "finance",
  file: "maximize",
  date: "calendar",
  link: "forward",
  deck: "flashcards",
};

const SectionIcon = ({ section }: { section: FolderSection }) => <Icon name={SECTION_ICONS[section]} size={14} />;

type Tab = "overview" | FolderSection;
type OpenDialog =
  | { kind: "composer" }
  | { kind: "date"; id?: string }
  | { kind: "link"; id?: string }
  | { kind: "financeEntry"; id?: string }
  | { kind: "decks" }
  | { kind: "share" };

const OVERVIEW_LIMIT = 3;

interface Props {
  folder: Folder;
  onBack: () => void;
  onEdit: () => void;
  onDelete: () => void;
}

export function ProjectDetail({ folder, onBack, onEdit, onDelete }: Props) {
  const { myId, youLabel } = useIdentity();
  const { folderItems, create: createItem, remove: removeItem } = useFolderItems();
  const { tasks, create: createTask, update: updateTask, remove: removeTask } = useTasks();
  const expenses = useFolderExpenses();
  const dates = useFolderDates();
  const links = useFolderLinks();
  const members = useMembers();
  const finance = useFinance();
  const { notes, create: createNote } = useNotes();
  const flashcards = useFlashcards();
  const liveNotes = useMemo(() => noteSummaries(notes), [notes]);
  const menu = useContextMenuController();
  const [attachments, setAttachments] = useState<AttachmentRecord[]>([]);
  const [tab, setTab] = useState<Tab>("overview");
  const [dialog, setDialog] = useState<OpenDialog | null>(null);
  const [selectedTaskId, setSelectedTaskId] = useState<string | null>(null);
  const [uploading, setUploading] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [now] = useState(Date.now);
  const decks = useMemo(() => deckSummaries(flashcards.decks, flashcards.cards, now), [flashcards.decks, flashcards.cards, now]);
  const fileInput = useRef<HTMLInputElement>(null);
  const viewer = isViewer(folder);

  useEffect(() => {
    let live = true;
    listAttachments().then(
      (listed) => live && setAttachments(listed),
      (error) => console.warn("[zintra] list attachments failed:", error),
    );
    return () => {
      live = false;
    };
  }, [folder.id]);

  const [manualOrder, setManualOrder] = useManualTaskOrder(folder.id);
  const rows = useMemo(
    () =>
      projectRows(folder.id, {
        items: folderItems,
        tasks,
        notes: liveNotes,
        expenses: expenses.folderExpenses,
        financeEntries: members.financeEntries,
        dates: dates.folderDates,
        links: links.folderLinks,
        decks,
        manualOrder,
      }),
    [folder.id, folderItems, tasks, liveNotes, members, decks, expenses.folderExpenses, dates.folderDates, links.folderLinks, manualOrder],
  );
  const counts = tabCounts(rows);
  const sections = shownSections(folder, counts);
  const activeTab: Tab = tab !== "overview" && !sections.includes(tab) ? "overview" : tab;
  const shownExpenses = rows.expenses.flatMap((row) => (row.record ? [row.record] : []));
  const participants = useMemo(() => folderParticipants(folder, shownExpenses, myId), [folder, shownExpenses, myId]);
  const balances = folderBalances(shownExpenses, participants, myId);
  const summary = financeEntriesSummary(
    rows.financeEntries.flatMap((row) => (row.record && !row.item.share ? [row.record] : [])),
    rows.financeEntries.filter((row) => row.item.share).length,
  );
  const people = folderPeople(folder, youLabel);
  const attendees = people.map((person) => person.label).join(", ");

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
    setManualOrder,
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
      setAttachments((current) => [record, ...current]);
      file("file", record.id);
    } catch (error) {
      console.warn("[zintra] upload failed:", error);
      setNotice(t("projects:detail.uploadFailed", { name: chosen.name }));
    } finally {
      setUploading(null);
    }
  };

  const addTo = (section: FolderSection) => {
    if (section === "task") setDialog({ kind: "composer" });
    else if (section === "note") {
      const note = createNote();
      file("note", note.id);
      requestPage({ page: "notes", noteId: note.id, returnFolderId: folder.id });
    } else if (section === "expense") setDialog({ kind: "financeEntry" });
    else if (section === "file") fileInput.current?.click();
    else if (section === "date") setDialog({ kind: "date" });
    else if (section === "link") setDialog({ kind: "link" });
    else setDialog({ kind: "decks" });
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

  const overview = () => {
    const filled = sections.filter((section) => counts[section] > 0);
    return (
      <>
        <div className="project-tiles" data-arrows="horizontal">
          {sections.map((section) => (
            <button
              key={section}
              type="button"
              className={classNames("project-tile", counts[section] === 0 && "is-empty")}
              onClick={() => setTab(section)}
            >
              <span className="project-tile__glyph" aria-hidden="true">
                <SectionIcon section={section} />
              </span>
              <span className="project-tile__count">{counts[section]}</span>
              <span className="project-tile__label">{t(`projects:section.${section}`)}</span>
            </button>
          ))}
        </div>
        {filled.length === 0 && <p className="project-empty">{t("projects:detail.nothing")}</p>}
        {filled.map((section) => (
          <section key={section} className="project-preview" aria-label={t(`projects:section.${section}`)}>
            <h3 className="project-preview__head">
              <SectionIcon section={section} /> {t(`projects:section.${section}`)}
              <span className="project-preview__count">{counts[section]}</span>
            </h3>
            <div className="project-rows" data-arrows="vertical">
              {entries(section, OVERVIEW_LIMIT)}
            </div>
            {counts[section] > OVERVIEW_LIMIT && (
              <button type="button" className="button button--ghost" onClick={() => setTab(section)}>
                {t("projects:detail.viewAll", { count: counts[section] })}
              </button>
            )}
          </section>
        ))}
      </>
    );
  };

  const selectedTask = selectedTaskId ? tasks.find((task) => task.id === selectedTaskId) : undefined;
  const editedDate = dialog?.kind === "date" && dialog.id ? dates.folderDates.find((date) => date.id === dialog.id) : undefined;
  const editedLink = dialog?.kind === "link" && dialog.id ? links.folderLinks.find((link) => link.id === dialog.id) : undefined;
  const share = shareLabel(folder, "sharing:label");

  return (
    <div className="project-detail" data-testid="project-detail">
      <header className="project-head" data-region>
        <button type="button" className="button button--ghost project-head__back" onClick={onBack}>
          <span aria-hidden="true">←</span> {t("projects:detail.back")}
        </button>
        <div className="project-head__main">
          <span className={classNames("project-chip project-chip--lg", folder.color && `project-chip--${folder.color}`)} aria-hidden="true">
            {folder.icon ?? <FolderIcon />}
          </span>
          <div className="project-head__text">
            <h1 className="project-head__name">{folder.name || t("projects:untitledProject")}</h1>
            {folder.description && <p className="project-head__description">{folder.description}</p>}
            <div className="project-head__people">
              {people.slice(0, 4).map((person) => (
                <Avatar key={person.key} label={person.label} seed={person.key} pending={person.pending} />
              ))}
              {share && (
                <button type="button" className="project-head__share" onClick={() => setDialog({ kind: "share" })}>
                  {share}
                </button>
              )}
            </div>
          </div>
          <div className="project-head__actions" data-arrows="horizontal">
            {!viewer &&
              (activeTab === "overview" ? (
                <button type="button" className="button button--primary" onClick={(event) => openNewItemMenu(event.currentTarget)}>
                  {`+ ${t("projects:detail.newItem")}`}
                </button>
              ) : (
                <button type="button" className="button button--primary" onClick={() => addTo(activeTab)} data-testid="section-add">
                  {addLabel(activeTab)}
                </button>
              ))}
            <button
              type="button"
              className="icon-button"
              aria-label={t("projects:detail.moreOptions")}
              title={t("projects:detail.moreOptions")}
              onClick={(event) => openMoreMenu(event.currentTarget)}
            >
              <MoreIcon />
            </button>
          </div>
        </div>
        <div className="project-tabs" role="tablist" aria-label={t("projects:detail.sections")} data-arrows="horizontal">
          {(["overview", ...sections] as Tab[]).map((entry) => (
            <button
              key={entry}
              type="button"
              role="tab"
              aria-selected={activeTab === entry}
              className={classNames("project-tab", activeTab === entry && "is-active")}
              onClick={() => setTab(entry)}
              data-testid={`project-tab-${entry}`}
            >
              {entry === "overview" ? (
                t("projects:detail.overview")
              ) : (
                <>
                  <SectionIcon section={entry} /> {t(`projects:section.${entry}`)}
                  <span className="project-tab__count">{counts[entry]}</span>
                </>
              )}
            </button>
          ))}
        </div>
      </header>
      <div className="project-body" data-region>
        {sections.includes("expense") && (rows.expenses.length > 0 || rows.financeEntries.length > 0) && (
          <MoneyBand balances={balances} summary={summary} participants={participants} />
        )}
        {activeTab === "overview" ? (
          overview()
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
      {dialog?.kind === "composer" && (
        <TaskComposer
          tasks={tasks}
          onClose={() => setDialog(null)}
          onSubmit={(draft, stepTitles, effortPicked) => {
            const created = createTask(draft);
            for (const title of stepTitles) createTask({ title, parentId: created.id });
            file("task", created.id);
            setDialog(null);
            if (!effortPicked) {
              inferEnergy(created.title)
                .then(({ energyLevel }) => updateTask(created.id, { energyLevel }))
                .catch(() => {});
            }
          }}
        />
      )}
      {dialog?.kind === "date" && (
        <DateDialog
          date={editedDate}
          onClose={() => setDialog(null)}
          onSave={(fields) => {
            if (editedDate) dates.update(editedDate.id, fields);
            else file("date", dates.create(fields).id);
            setDialog(null);
          }}
        />
      )}
      {dialog?.kind === "link" && (
        <LinkDialog
          link={editedLink}
          onClose={() => setDialog(null)}
          onSave={(fields) => {
            if (editedLink) links.update(editedLink.id, fields);
            else file("link", links.create(fields).id);
            setDialog(null);
          }}
        />
      )}
      {dialog?.kind === "financeEntry" && (
        <EntryForm
          variant="entry"
          item={finance.entries.find((entry) => entry.id === dialog.id) ?? null}
          items={finance.entries}
          categoryOptions={uniqueCategoryNames(finance.budgets.map((budget) => budget.name))}
          categoryLooks={finance.budgets}
          hiddenCategories={finance.settings.hiddenCategories}
          participants={participants.length}
          onClose={() => setDialog(null)}
          onSave={(entry) => {
            finance.upsertSubscription(entry);
            file("financeEntry", entry.id);
            setDialog(null);
          }}
          onDelete={(id) => {
            finance.removeSubscription(id);
            folderItems
              .filter((item) => item.folderId === folder.id && item.section === "financeEntry" && item.itemId === id)
              .forEach((item) => removeItem(item.id));
            setDialog(null);
          }}
        />
      )}
      {dialog?.kind === "decks" && (
        <AddItemsDialog
          section="deck"
          candidates={decks
            .filter((deck) => !rows.decks.some((row) => row.item.itemId === deck.id) && isValidMembership(folder.id, "deck", deck.id))
            .map((deck) => ({ id: deck.id, label: deck.name, hint: t("projects:addItems.cards", { count: deck.cardCount }) }))}
          onFile={(id) => file("deck", id)}
          onClose={() => setDialog(null)}
        />
      )}
      <ShareDialog
        open={dialog?.kind === "share"}
        onClose={() => setDialog(null)}
        target={{
          collection: "folders",
          objectId: folder.id,
          title: folder.name || t("projects:untitledProject"),
          noun: "project",
          share: folder.share,
          sharedWith: folder.sharedWith,
        }}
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
