// Binds a shared note document to the native note connection: the native side
// keeps the socket and relays byte frames; this side speaks the document's
// sync and presence messages over them.
import * as decoding from "lib0/decoding";
import * as encoding from "lib0/encoding";
import * as awarenessProtocol from "y-protocols/awareness";
import * as syncProtocol from "y-protocols/sync";
import type * as Y from "yjs";
import { decodeBase64, encodeBase64 } from "../../bridge/base64";
import { invoke, listen } from "../../bridge/commands";
import type { NoteCollabEvent } from "../../bridge/eventTable";

export const MESSAGE_SYNC = 0;
export const MESSAGE_AWARENESS = 1;

export class NoteCollabProvider {
  readonly awareness: awarenessProtocol.Awareness;
  destroyed = false;
  /** True once the backend answered the sync request of the latest connection. */
  synced = false;
  private unlisten: (() => void) | null = null;
  private readonly syncedListeners = new Set<() => void>();
  private beforeRemoteUpdate: (() => void) | null = null;

  constructor(
    readonly noteId: string,
    readonly doc: Y.Doc,
  ) {
    this.awareness = new awarenessProtocol.Awareness(doc);
    doc.on("update", this.onDocUpdate);
    this.awareness.on("update", this.onAwarenessUpdate);
    void this.connect();
  }

  /** Calls the handler each time a connection's sync has been answered. */
  onSynced(handler: () => void): () => void {
    this.syncedListeners.add(handler);
    return () => this.syncedListeners.delete(handler);
  }

  /**
   * Calls the handler before a message from the backend is applied to the
   * document; the editor brings its own state up to date there.
   */
  onBeforeRemoteUpdate(handler: () => void): () => void {
    this.beforeRemoteUpdate = handler;
    return () => {
      if (this.beforeRemoteUpdate === handler) this.beforeRemoteUpdate = null;
    };
  }

  private async connect(): Promise<void> {
    const unlisten = await listen("zintra://note-collab", (payload: NoteCollabEvent) => {
      if (this.destroyed || payload?.noteId !== this.noteId) return;
      if (payload.kind === "reset") this.onReset();
      else if (payload.kind === "frame" && payload.data) this.onFrame(decodeBase64(payload.data));
    });
    if (this.destroyed) {
      unlisten();
      return;
    }
    this.unlisten = unlisten;
    await invoke("note_collab_open", { noteId: this.noteId });
  }

  send(bytes: Uint8Array): void {
    if (this.destroyed) return;
    invoke("note_collab_send", { noteId: this.noteId, data: encodeBase64(bytes) }).catch((error) =>
      console.warn("[zintra] note collab send failed:", error),
    );
  }

  onReset(): void {
    this.synced = false;
    const encoder = encoding.createEncoder();
    encoding.writeVarUint(encoder, MESSAGE_SYNC);
    syncProtocol.writeSyncStep1(encoder, this.doc);
    this.send(encoding.toUint8Array(encoder));
    if (this.awareness.getLocalState() !== null) {
      this.send(this.awarenessMessage([this.doc.clientID]));
    }
  }

  onFrame(bytes: Uint8Array): void {
    const decoder = decoding.createDecoder(bytes);
    const type = decoding.readVarUint(decoder);
    if (type === MESSAGE_SYNC) {
      const encoder = encoding.createEncoder();
      encoding.writeVarUint(encoder, MESSAGE_SYNC);
      let answered: number;
      try {
        this.beforeRemoteUpdate?.();
        answered = syncProtocol.readSyncMessage(decoder, encoder, this.doc, this);
      } catch (error) {
        console.error("Caught error while handling a Yjs update", error);
        return;
      }
      if (encoding.length(encoder) > 1) this.send(encoding.toUint8Array(encoder));
      if (answered === syncProtocol.messageYjsSyncStep2 && !this.synced) {
        this.synced = true;
        for (const listener of this.syncedListeners) listener();
      }
    } else if (type === MESSAGE_AWARENESS) {
      awarenessProtocol.applyAwarenessUpdate(this.awareness, decoding.readVarUint8Array(decoder), this);
    }
  }

  private awarenessMessage(clients: number[]): Uint8Array {
    const encoder = encoding.createEncoder();
    encoding.writeVarUint(encoder, MESSAGE_AWARENESS);
    encoding.writeVarUint8Array(encoder, awarenessProtocol.encodeAwarenessUpdate(this.awareness, clients));
    return encoding.toUint8Array(encoder);
  }

  private onDocUpdate = (update: Uint8Array, origin: unknown) => {
    if (origin === this) return;
    const encoder = encoding.createEncoder();
    encoding.writeVarUint(encoder, MESSAGE_SYNC);
    syncProtocol.writeUpdate(encoder, update);
    this.send(encoding.toUint8Array(encoder));
  };

  private onAwarenessUpdate = ({ added, updated, removed }: { added: number[]; updated: number[]; removed: number[] }, origin: unknown) => {
    if (origin === this) return;
    this.send(this.awarenessMessage([...added, ...updated, ...removed]));
  };

  destroy(): void {
    if (this.destroyed) return;
    this.destroyed = true;
    this.doc.off("update", this.onDocUpdate);
    this.awareness.off("update", this.onAwarenessUpdate);
    this.unlisten?.();
    this.unlisten = null;
    invoke("note_collab_close", { noteId: this.noteId }).catch((error) => console.warn("[zintra] note collab close failed:", error));
    this.awareness.destroy();
  }
}
