// What an open project holds, read from every store it files records of: its
// rows by section, their counts, the money between its people, and its files.
import { useEffect, useMemo, useState } from "react";
import { useFlashcards } from "../../flashcards/flashcardStore";
import type { Folder } from "../../folders/folderRecords";
import { useFolderDates, useFolderExpenses, useFolderItems, useFolderLinks } from "../../folders/folderStore";
import { folderPeople } from "../../folders/memberships";
import { useNotes } from "../../notes/notesStore";
import { useTasks } from "../../tasks/taskStore";
import { listAttachments, type AttachmentRecord } from "../attachments";
import { financeEntriesSummary, folderBalances, folderParticipants } from "../balances";
import { useIdentity } from "../identity";
import { deckSummaries, noteSummaries, useMembers } from "../memberRecords";
import { projectRows, shownSections, tabCounts } from "../projectRows";
import { useManualTaskOrder } from "./useTaskArrangement";

function useAttachments(folderId: string) {
  const [attachments, setAttachments] = useState<AttachmentRecord[]>([]);
  useEffect(() => {
    let live = true;
    listAttachments().then(
      (listed) => live && setAttachments(listed),
      (error) => console.warn("[zintra] list attachments failed:", error),
    );
    return () => {
      live = false;
    };
  }, [folderId]);
  const addAttachment = (record: AttachmentRecord) => setAttachments((current) => [record, ...current]);
  return { attachments, addAttachment };
}

export function useProjectRows(folder: Folder) {
  const { myId, youLabel } = useIdentity();
  const { folderItems } = useFolderItems();
  const { tasks } = useTasks();
  const { folderExpenses } = useFolderExpenses();
  const { folderDates } = useFolderDates();
  const { folderLinks } = useFolderLinks();
  const members = useMembers();
  const { notes } = useNotes();
  const flashcards = useFlashcards();
  const [now] = useState(Date.now);
  const liveNotes = useMemo(() => noteSummaries(notes), [notes]);
  const decks = useMemo(() => deckSummaries(flashcards.decks, flashcards.cards, now), [flashcards.decks, flashcards.cards, now]);
  const [manualOrder, setManualOrder] = useManualTaskOrder(folder.id);
  const rows = useMemo(
    () =>
      projectRows(folder.id, {
        items: folderItems,
        tasks,
        notes: liveNotes,
        expenses: folderExpenses,
        financeEntries: members.financeEntries,
        dates: folderDates,
        links: folderLinks,
        decks,
        manualOrder,
      }),
    [folder.id, folderItems, tasks, liveNotes, members, decks, folderExpenses, folderDates, folderLinks, manualOrder],
  );
  const counts = tabCounts(rows);
  const shownExpenses = rows.expenses.flatMap((row) => (row.record ? [row.record] : []));
  const participants = useMemo(() => folderParticipants(folder, shownExpenses, myId), [folder, shownExpenses, myId]);
  const people = folderPeople(folder, youLabel);
  return {
    myId,
    youLabel,
    now,
    rows,
    counts,
    sections: shownSections(folder, counts),
    decks,
    setManualOrder,
    participants,
    balances: folderBalances(shownExpenses, participants, myId),
    summary: financeEntriesSummary(
      rows.financeEntries.flatMap((row) => (row.record && !row.item.share ? [row.record] : [])),
      rows.financeEntries.filter((row) => row.item.share).length,
    ),
    people,
    attendees: people.map((person) => person.label).join(", "),
    ...useAttachments(folder.id),
  };
}
