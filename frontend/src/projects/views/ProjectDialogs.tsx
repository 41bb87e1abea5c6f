// The dialogs that add to an open project or edit what it holds: a task, a
// date, a link, a money entry, decks, and its sharing.
import { t } from "../../appearance/i18n";
import { uniqueCategoryNames } from "../../finance/balances";
import { useFinance } from "../../finance/financeStore";
import { EntryForm } from "../../finance/views/FinanceForms";
import { type Folder, type FolderSection, type ItemSection } from "../../folders/folderRecords";
import { useFolderDates, useFolderItems, useFolderLinks } from "../../folders/folderStore";
import { ShareDialog } from "../../sharing/ShareControls";
import { inferEnergy } from "../../tasks/energy";
import { useTasks } from "../../tasks/taskStore";
import { TaskComposer } from "../../tasks/views/TaskComposer";
import type { DeckSummary } from "../memberRecords";
import { AddItemsDialog, DateDialog, LinkDialog } from "./ItemDialogs";

export type OpenDialog =
  | { kind: "composer" }
  | { kind: "date"; id?: string }
  | { kind: "link"; id?: string }
  | { kind: "financeEntry"; id?: string }
  | { kind: "decks" }
  | { kind: "share" };

interface Props {
  dialog: OpenDialog | null;
  onClose(): void;
  folder: Folder;
  /** Files a record in the project, once. */
  file(section: ItemSection, itemId: string): void;
  /** The decks not yet in the project. */
  unfiledDecks: DeckSummary[];
  participants: number;
}

export function ProjectDialogs({ dialog, onClose: close, folder, file, unfiledDecks, participants }: Props) {
  const { tasks, create: createTask, update: updateTask } = useTasks();
  const { folderItems, remove: removeItem } = useFolderItems();
  const dates = useFolderDates();
  const links = useFolderLinks();
  const finance = useFinance();
  const editedDate = dialog?.kind === "date" && dialog.id ? dates.folderDates.find((date) => date.id === dialog.id) : undefined;
  const editedLink = dialog?.kind === "link" && dialog.id ? links.folderLinks.find((link) => link.id === dialog.id) : undefined;
  return (
    <>
      {dialog?.kind === "composer" && (
        <TaskComposer
          tasks={tasks}
          onClose={() => close()}
          onSubmit={(draft, stepTitles, effortPicked) => {
            const created = createTask(draft);
            for (const title of stepTitles) createTask({ title, parentId: created.id });
            file("task", created.id);
            close();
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
          onClose={() => close()}
          onSave={(fields) => {
            if (editedDate) dates.update(editedDate.id, fields);
            else file("date", dates.create(fields).id);
            close();
          }}
        />
      )}
      {dialog?.kind === "link" && (
        <LinkDialog
          link={editedLink}
          onClose={() => close()}
          onSave={(fields) => {
            if (editedLink) links.update(editedLink.id, fields);
            else file("link", links.create(fields).id);
            close();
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
          participants={participants}
          onClose={() => close()}
          onSave={(entry) => {
            finance.upsertSubscription(entry);
            file("financeEntry", entry.id);
            close();
          }}
          onDelete={(id) => {
            finance.removeSubscription(id);
            folderItems
              .filter((item) => item.folderId === folder.id && item.section === "financeEntry" && item.itemId === id)
              .forEach((item) => removeItem(item.id));
            close();
          }}
        />
      )}
      {dialog?.kind === "decks" && (
        <AddItemsDialog
          section="deck"
          candidates={unfiledDecks.map((deck) => ({
            id: deck.id,
            label: deck.name,
            hint: t("projects:addItems.cards", { count: deck.cardCount }),
          }))}
          onFile={(id) => file("deck", id)}
          onClose={() => close()}
        />
      )}
      <ShareDialog
        open={dialog?.kind === "share"}
        onClose={() => close()}
        target={{
          collection: "folders",
          objectId: folder.id,
          title: folder.name || t("projects:untitledProject"),
          noun: "project",
          share: folder.share,
          sharedWith: folder.sharedWith,
        }}
      />
    </>
  );
}

/** The dialog that adds to a section, for the sections added through one. */
export const ADD_DIALOGS: Partial<Record<FolderSection, OpenDialog>> = {
  task: { kind: "composer" },
  expense: { kind: "financeEntry" },
  date: { kind: "date" },
  link: { kind: "link" },
  deck: { kind: "decks" },
};
