// The notes of this window: one list shared by every view that shows notes,
// with per-note debounced saves, their save states, and writes that reach the
// native side one after another in the order they were made.
import { useEffect, useSyncExternalStore } from "react";
import { logFailure } from "../bridge/commands";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import { mergeItems } from "../storage/collectionStore";
import { deleteNote, deleteNoteFolder, listNoteFolders, listNotes, saveNote, saveNoteFolder } from "./notesApi";
import { newNote, newNoteFolder, type Note, type NoteFolder, type SaveState } from "./noteRecord";

export const SAVE_DELAY_MS = 500;

/** Runs tasks one at a time in the order they were handed in. */
export class WriteQueue {
  private tail: Promise<unknown> = Promise.resolve();

  run<T>(task: () => Promise<T>): Promise<T> {
    const result = this.tail.then(task, task);
    this.tail = result.catch(() => {});
    return result;
  }
}

interface NotesState {
  notes: Note[];
  loaded: boolean;
  saveState: Readonly<Record<string, SaveState>>;
}

interface Scheduled {
  note: Note;
  timer: ReturnType<typeof setTimeout>;
}

export class NotesStore {
  private state: NotesState = { notes: [], loaded: false, saveState: {} };
  private readonly listeners = new Set<() => void>();
  private readonly scheduled = new Map<string, Scheduled>();
  private readonly failed = new Map<string, Note>();
  private readonly writes = new WriteQueue();
  private inFlight = 0;

  getState = (): NotesState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<NotesState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  private setSaveState(id: string, value: SaveState | null): void {
    const next = { ...this.state.saveState };
    if (value) next[id] = value;
    else delete next[id];
    this.set({ saveState: next });
  }

  private replaceNote(note: Note): void {
    this.set({ notes: this.state.notes.map((current) => (current.id === note.id ? note : current)) });
  }

  async load(): Promise<void> {
    try {
      const listed = await listNotes();
      // A note edited since the list was read keeps the newer local copy.
      this.set({ notes: mergeItems(this.state.notes, listed, new Set([...this.scheduled.keys(), ...this.failed.keys()])) });
    } catch (error) {
      console.warn("[zintra] notes list failed:", error);
    }
    if (!this.state.loaded) this.set({ loaded: true });
  }

  /** The notes while a view keeps them live (see `keepNotesLive`) and their first load has ended; else null. */
  live(): Note[] | null {
    return notesViews > 0 && this.state.loaded ? this.state.notes : null;
  }

  reloadIfIdle(): Promise<void> {
    return this.scheduled.size === 0 ? this.load() : Promise.resolve();
  }

  private persist(note: Note): Promise<void> {
    this.inFlight += 1;
    return this.writes
      .run(() => saveNote(note))
      .then(
        (result) => {
          this.failed.delete(note.id);
          const status = result?.status;
          // A newer edit scheduled meanwhile keeps showing as pending.
          if (!this.scheduled.has(note.id))
            this.setSaveState(note.id, status === "savedLocally" ? "local" : status === "conflict" ? "conflict" : "synced");
          if (status === "conflict") void this.load();
        },
        (error) => {
          console.warn("[zintra] note save failed:", error);
          this.failed.set(note.id, note);
          this.setSaveState(note.id, "error");
        },
      )
      .finally(() => {
        this.inFlight -= 1;
      });
  }

  private schedule(note: Note, delay = SAVE_DELAY_MS): void {
    const existing = this.scheduled.get(note.id);
    if (existing) clearTimeout(existing.timer);
    this.setSaveState(note.id, "pending");
    const timer = setTimeout(() => {
      this.scheduled.delete(note.id);
      void this.persist(note);
    }, delay);
    this.scheduled.set(note.id, { note, timer });
  }

  retryFailed(): Promise<void> {
    const notes = [...this.failed.values()];
    this.failed.clear();
    return Promise.all(notes.map((note) => this.persist(note))).then(() => {});
  }

  flushPending = (): Promise<void> => {
    const entries = [...this.scheduled.values()];
    this.scheduled.clear();
    for (const entry of entries) clearTimeout(entry.timer);
    return Promise.all(entries.map((entry) => this.persist(entry.note))).then(() => {});
  };

  hasPending(): boolean {
    return this.scheduled.size > 0;
  }

  create = (overrides: Partial<Note> = {}): Note => {
    const note = newNote(overrides);
    this.set({ notes: [note, ...this.state.notes] });
    void this.persist(note);
    return note;
  };

  private change(id: string, change: (note: Note) => Note, delay?: number): void {
    const current = this.state.notes.find((note) => note.id === id);
    if (!current) return;
    const next = change(current);
    this.replaceNote(next);
    this.schedule(next, delay);
  }

  update = (id: string, patch: Partial<Note>): void => this.change(id, (note) => ({ ...note, ...patch, updatedAt: Date.now() }));

  trash = (id: string): void => this.change(id, (note) => ({ ...note, deletedAt: Date.now() }), 0);

  restore = (id: string): void => this.update(id, { deletedAt: null, folderId: null });

  remove = (id: string): void => {
    this.set({ notes: this.state.notes.filter((note) => note.id !== id) });
    const entry = this.scheduled.get(id);
    if (entry) clearTimeout(entry.timer);
    this.scheduled.delete(id);
    this.failed.delete(id);
    this.writes
      .run(() => deleteNote(id))
      .then(
        () => this.setSaveState(id, null),
        (error) => {
          console.warn("[zintra] note delete failed:", error);
          this.setSaveState(id, "error");
        },
      );
  };

  purge = (id: string): void => this.remove(id);
}

export class NoteFoldersStore {
  private state: { folders: NoteFolder[]; loaded: boolean } = { folders: [], loaded: false };
  private readonly listeners = new Set<() => void>();
  private readonly timers = new Map<string, ReturnType<typeof setTimeout>>();
  private readonly writes = new WriteQueue();

  getState = () => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(folders: NoteFolder[], loaded = this.state.loaded): void {
    this.state = { folders, loaded };
    for (const listener of this.listeners) listener();
  }

  async load(): Promise<void> {
    let folders = this.state.folders;
    try {
      folders = await listNoteFolders();
    } catch (error) {
      console.warn("[zintra] notebooks list failed:", error);
    }
    this.set(folders, true);
  }

  reloadIfIdle(): Promise<void> {
    return this.timers.size === 0 ? this.load() : Promise.resolve();
  }

  private write(task: () => Promise<unknown>): void {
    this.writes.run(task).catch(() => {});
  }

  flushPending = (): void => {
    for (const [id, timer] of this.timers) {
      clearTimeout(timer);
      const folder = this.state.folders.find((candidate) => candidate.id === id);
      if (folder) this.write(() => saveNoteFolder(folder));
    }
    this.timers.clear();
  };

  create = (overrides: Partial<NoteFolder> = {}): NoteFolder => {
    const folder = newNoteFolder(overrides);
    this.set([...this.state.folders, folder]);
    this.write(() => saveNoteFolder(folder));
    return folder;
  };

  update = (id: string, patch: Partial<NoteFolder>): void => {
    const current = this.state.folders.find((folder) => folder.id === id);
    if (!current) return;
    const next = { ...current, ...patch, updatedAt: Date.now() };
    this.set(this.state.folders.map((folder) => (folder.id === id ? next : folder)));
    clearTimeout(this.timers.get(id));
    this.timers.set(
      id,
      setTimeout(() => {
        this.timers.delete(id);
        const latest = this.state.folders.find((folder) => folder.id === id);
        if (latest) this.write(() => saveNoteFolder(latest));
      }, SAVE_DELAY_MS),
    );
  };

  remove = (id: string): void => {
    clearTimeout(this.timers.get(id));
    this.timers.delete(id);
    this.set(this.state.folders.filter((folder) => folder.id !== id));
    this.write(() => deleteNoteFolder(id));
  };
}

export const notesStore = new NotesStore();
export const noteFoldersStore = new NoteFoldersStore();

let notesViews = 0;
let stopNotesLive: (() => void) | null = null;

/**
 * Starts the window-wide reactions while at least one view shows notes: notices
 * from the native side, visibility, focus and the page going away. When the last
 * view leaves, its edits still waiting for their pause are saved at once.
 */
function attachNotesView(store: NotesStore, folders: NoteFoldersStore): () => void {
  notesViews += 1;
  if (notesViews === 1) {
    void store.load();
    void folders.load();
    const stopNotes = onWorkspaceChanged("notes", () => void store.reloadIfIdle());
    const stopFolders = onWorkspaceChanged("note_folders", () => void folders.reloadIfIdle());
    const onVisibility = () => {
      if (document.visibilityState === "hidden") {
        logFailure(store.flushPending(), "notes flush");
        folders.flushPending();
      } else {
        void store.reloadIfIdle();
        void folders.reloadIfIdle();
      }
    };
    const onFocus = () => {
      void store.retryFailed().then(() => store.reloadIfIdle());
      void folders.reloadIfIdle();
    };
    const onLeave = () => {
      logFailure(store.flushPending(), "notes flush");
      folders.flushPending();
    };
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("focus", onFocus);
    window.addEventListener("pagehide", onLeave);
    window.addEventListener("beforeunload", onLeave);
    stopNotesLive = () => {
      stopNotes();
      stopFolders();
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("focus", onFocus);
      window.removeEventListener("pagehide", onLeave);
      window.removeEventListener("beforeunload", onLeave);
    };
  }
  return () => {
    notesViews -= 1;
    if (notesViews > 0) return;
    stopNotesLive?.();
    stopNotesLive = null;
    logFailure(store.flushPending(), "notes flush");
    folders.flushPending();
  };
}

/** Keeps the window's notes following every change until the function it returns is called. */
export const keepNotesLive = (): (() => void) => attachNotesView(notesStore, noteFoldersStore);

/** The notes as this window knows them: the store's own while views keep it live, else a fresh listing. */
export function currentNotes(): Promise<Note[]> {
  const live = notesStore.live();
  return live ? Promise.resolve(live) : listNotes();
}

export const currentNotesNow = (): Note[] | null => notesStore.live();

function useNotesViewAttached(): void {
  useEffect(() => attachNotesView(notesStore, noteFoldersStore), []);
}

export function useNotes() {
  useNotesViewAttached();
  const state = useSyncExternalStore(notesStore.subscribe, notesStore.getState);
  return {
    ...state,
    flushPending: notesStore.flushPending,
    create: notesStore.create,
    update: notesStore.update,
    remove: notesStore.remove,
    trash: notesStore.trash,
    restore: notesStore.restore,
    purge: notesStore.purge,
  };
}

export function useNoteFolders() {
  useNotesViewAttached();
  const state = useSyncExternalStore(noteFoldersStore.subscribe, noteFoldersStore.getState);
  return { ...state, create: noteFoldersStore.create, update: noteFoldersStore.update, remove: noteFoldersStore.remove };
}
