// The note collaboration client against a real shared document: a relay that
// speaks the sync and presence messages like the backend, with a second
// editor on the other side.
import * as decoding from "lib0/decoding";
import * as encoding from "lib0/encoding";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import * as awarenessProtocol from "y-protocols/awareness";
import * as syncProtocol from "y-protocols/sync";
import * as Y from "yjs";
import { decodeBase64, encodeBase64 } from "../../src/bridge/base64";
import { NoteCollabProvider } from "../../src/notes/collab/noteCollabProvider";
import { readPresence } from "../../src/notes/collab/presence";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";

const NOTE = "n-shared";

/** The backend's copy of the note and one other person connected to it. */
class Relay {
  readonly server = new Y.Doc();
  readonly other = new Y.Doc();
  sent: Uint8Array[] = [];
  holdAnswers = false;
  private held: Array<() => void> = [];

  constructor(private readonly fake: FakeNative) {
    fake.handlers.note_collab_open = () => null;
    fake.handlers.note_collab_close = () => null;
    fake.handlers.note_collab_send = (args) => {
      const bytes = decodeBase64(String(args.data));
      this.sent.push(bytes);
      this.fromWindow(bytes);
      return null;
    };
    // The other person's edits reach the backend, which passes them on to the window.
    this.other.on("update", (update: Uint8Array, origin: unknown) => {
      if (origin === this) return;
      Y.applyUpdate(this.server, update, "other");
    });
    this.server.on("update", (update: Uint8Array, origin: unknown) => {
      if (origin === "window") Y.applyUpdate(this.other, update, this);
      if (origin === "other") this.toWindow(this.updateMessage(update));
    });
  }

  reset(): void {
    this.fake.event("zintra://note-collab", { noteId: NOTE, kind: "reset" });
  }

  release(): void {
    for (const send of this.held.splice(0)) send();
  }

  private updateMessage(update: Uint8Array): Uint8Array {
    const encoder = encoding.createEncoder();
    encoding.writeVarUint(encoder, 0);
    syncProtocol.writeUpdate(encoder, update);
    return encoding.toUint8Array(encoder);
  }

  private toWindow(bytes: Uint8Array): void {
    const send = () => this.fake.event("zintra://note-collab", { noteId: NOTE, kind: "frame", data: encodeBase64(bytes) });
    if (this.holdAnswers) this.held.push(send);
    else send();
  }

  private fromWindow(bytes: Uint8Array): void {
    const decoder = decoding.createDecoder(bytes);
    if (decoding.readVarUint(decoder) !== 0) return;
    const encoder = encoding.createEncoder();
    encoding.writeVarUint(encoder, 0);
    const kind = syncProtocol.readSyncMessage(decoder, encoder, this.server, "window");
    if (kind === syncProtocol.messageYjsSyncStep1) {
      this.toWindow(encoding.toUint8Array(encoder));
      // The backend asks back for what the window holds.
      const ask = encoding.createEncoder();
      encoding.writeVarUint(ask, 0);
      syncProtocol.writeSyncStep1(ask, this.server);
      this.toWindow(encoding.toUint8Array(ask));
    }
  }
}

const text = (doc: Y.Doc) => doc.getText("t").toString();

describe("note collaboration", () => {
  let fake: FakeNative;
  let relay: Relay;
  let provider: NoteCollabProvider | null = null;

  beforeEach(() => {
    fake = installFakeNative();
    relay = new Relay(fake);
  });
  afterEach(() => provider?.destroy());

  async function connect(doc = new Y.Doc()): Promise<NoteCollabProvider> {
    provider = new NoteCollabProvider(NOTE, doc);
    await settle(10);
    return provider;
  }

  it("converges with the backend and another editor after concurrent edits and a reconnection", async () => {
    relay.server.getText("t").insert(0, "shared ");
    Y.applyUpdate(relay.other, Y.encodeStateAsUpdate(relay.server), relay);
    const local = await connect();
    expect(fake.invocations("note_collab_open")).toEqual([{ noteId: NOTE }]);
    relay.reset();
    await settle(10);
    expect(text(local.doc)).toBe("shared ");
    local.doc.getText("t").insert(7, "mine ");
    relay.other.getText("t").insert(0, "theirs ");
    await settle(10);
    // A break: edits on both sides, then the native side reconnects.
    relay.holdAnswers = true;
    local.doc.transact(() => local.doc.getText("t").insert(0, "offline "), "typing");
    relay.release();
    relay.holdAnswers = false;
    relay.other.getText("t").insert(relay.other.getText("t").length, "end");
    relay.reset();
    await settle(20);
    expect(text(local.doc)).toBe(text(relay.server));
    expect(text(relay.other)).toBe(text(relay.server));
    for (const part of ["shared", "mine", "theirs", "offline", "end"]) expect(text(relay.server)).toContain(part);
  });

  it("counts as synced only once the latest connection's request was answered", async () => {
    const local = await connect();
    relay.holdAnswers = true;
    relay.reset();
    await settle(10);
    expect(local.synced).toBe(false);
    relay.release();
    await settle(10);
    expect(local.synced).toBe(true);
    relay.reset();
    await settle(10);
    expect(local.synced).toBe(false);
    relay.release();
    await settle(10);
    expect(local.synced).toBe(true);
  });

  it("sends only the sync request on a reset before any presence is set, and presence after", async () => {
    const local = await connect();
    local.awareness.setLocalState(null);
    await settle(10);
    relay.sent = [];
    relay.holdAnswers = true;
    relay.reset();
    await settle(10);
    expect(relay.sent.map((bytes) => bytes[0])).toEqual([0]);
    local.awareness.setLocalState({ user: { name: "Ada", color: "rgb(1, 2, 3)" } });
    await settle(10);
    relay.sent = [];
    relay.reset();
    await settle(10);
    expect(relay.sent.map((bytes) => bytes[0])).toEqual([0, 1]);
  });

  it("answers a request with a step 2 even when empty, and ignores other notes' frames", async () => {
    const local = await connect();
    relay.sent = [];
    const ask = encoding.createEncoder();
    encoding.writeVarUint(ask, 0);
    syncProtocol.writeSyncStep1(ask, new Y.Doc());
    fake.event("zintra://note-collab", { noteId: NOTE, kind: "frame", data: encodeBase64(encoding.toUint8Array(ask)) });
    fake.event("zintra://note-collab", { noteId: "other", kind: "frame", data: encodeBase64(encoding.toUint8Array(ask)) });
    await settle(10);
    expect(relay.sent).toHaveLength(1);
    expect([relay.sent[0][0], relay.sent[0][1]]).toEqual([0, 1]);
    expect(local.destroyed).toBe(false);
  });

  it("sends a large update whole, in one valid Base64 text", async () => {
    const local = await connect();
    relay.sent = [];
    const big = "x".repeat(100_001);
    local.doc.getText("t").insert(0, big);
    await settle(10);
    expect(relay.sent).toHaveLength(1);
    expect(text(relay.server)).toBe(big);
  });

  it("never opens the connection when destroyed before the listener was registered", async () => {
    provider = new NoteCollabProvider(NOTE, new Y.Doc());
    provider.destroy();
    await settle(10);
    expect(fake.invocations("note_collab_open")).toEqual([]);
    expect(fake.invocations("note_collab_close")).toHaveLength(1);
  });
});

describe("base64 frames", () => {
  it("encode any length exactly as Node does", () => {
    for (const length of [0, 1, 2, 3, 32_766, 32_767, 32_768, 100_000]) {
      const bytes = Uint8Array.from({ length }, (_, i) => (i * 7919) % 256);
      const text = encodeBase64(bytes);
      expect(text).toBe(Buffer.from(bytes).toString("base64"));
      expect(decodeBase64(`${text.slice(0, 10)}\n${text.slice(10)}`)).toEqual(bytes);
    }
  });
});

describe("presence of others", () => {
  it("keeps only a name and a plain colour", () => {
    expect(readPresence({ name: "Bo", color: "#abc", email: "bo@x.org", token: "t" })).toEqual({ name: "Bo", color: "#abc" });
    expect(readPresence({ name: "Eve", color: "red; background: url(x)" })?.color).toBe("rgb(74, 129, 118)");
    expect(readPresence({ color: "#fff" })).toBeNull();
  });
});
