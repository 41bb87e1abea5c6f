// The notes commands of the native side, each record cleaned on the way in.
import { invoke, logFailure } from "../bridge/commands";
import { attachmentIdsOfBlocks } from "./attachments/attachmentSources";
import { normalizeNote, normalizeNoteFolder, type Note, type NoteFolder } from "./noteRecord";

export async function listNotes(): Promise<Note[]> {
  const records = await invoke("notes_list");
  return (Array.isArray(records) ? records : []).map((record) => normalizeNote(record));
}

export async function saveNote(note: Note) {
  const result = await invoke("note_save", { note: note as unknown as Record<string, unknown> });
  logFailure(invoke("note_files_sync", { noteId: note.id, attachmentIds: attachmentIdsOfBlocks(note.blocks) }), "note files sync");
  return result;
}

export const deleteNote = (id: string) => invoke("note_delete", { id });

export async function listNoteFolders(): Promise<NoteFolder[]> {
  const records = await invoke("note_folders_list");
  return (Array.isArray(records) ? records : []).map((record) => normalizeNoteFolder(record));
}

export const saveNoteFolder = (folder: NoteFolder) => invoke("note_folder_save", { folder: folder as unknown as Record<string, unknown> });
export const deleteNoteFolder = (id: string) => invoke("note_folder_delete", { id });
