// The backend's note collaboration as the tests need it: a server in front of
// the fake backend that passes every request on to it, except the note
// collaboration sockets, which it serves itself with a real shared document per
// note speaking the sync and presence messages.
import { createRequire } from "node:module";

import { startSocketFront } from "./websocket_front.mjs";

// The document library and its protocols, as the front end has them installed.
const require = createRequire(new URL("../../frontend/package.json", import.meta.url));
const Y = require("yjs");
const syncProtocol = require("y-protocols/sync");
const encoding = require("lib0/encoding");
const decoding = require("lib0/decoding");

const COLLAB = /^\/v1\/realtime\/notes\/([^/]+)\/collab/;

export async function startCollabServer(backendUrl) {
  const documents = new Map();
  const documentOf = (noteId) => {
    if (!documents.has(noteId)) {
      const doc = new Y.Doc();
      const connections = new Set();
      doc.on("update", (update, origin) => {
        const encoder = encoding.createEncoder();
        encoding.writeVarUint(encoder, 0);
        syncProtocol.writeUpdate(encoder, update);
        const message = encoding.toUint8Array(encoder);
        for (const connection of connections) if (connection !== origin) connection.send(message);
      });
      documents.set(noteId, { doc, connections });
    }
    return documents.get(noteId);
  };

  const front = await startSocketFront(backendUrl, (url) => {
    const match = COLLAB.exec(url);
    if (!match) return null;
    return (socket) => {
      const { doc, connections } = documentOf(decodeURIComponent(match[1]));
      const connection = { send: socket.send, drop: socket.drop };
      connections.add(connection);
      const message = (bytes) => {
        const decoder = decoding.createDecoder(new Uint8Array(bytes));
        const type = decoding.readVarUint(decoder);
        if (type === 1) {
          for (const other of connections) if (other !== connection) other.send(bytes);
          return;
        }
        if (type !== 0) return;
        const encoder = encoding.createEncoder();
        encoding.writeVarUint(encoder, 0);
        const kind = syncProtocol.readSyncMessage(decoder, encoder, doc, connection);
        if (encoding.length(encoder) > 1) connection.send(encoding.toUint8Array(encoder));
        if (kind === syncProtocol.messageYjsSyncStep1) {
          // Ask back for what the client holds that this copy lacks.
          const ask = encoding.createEncoder();
          encoding.writeVarUint(ask, 0);
          syncProtocol.writeSyncStep1(ask, doc);
          connection.send(encoding.toUint8Array(ask));
        }
      };
      return { message, closed: () => connections.delete(connection) };
    };
  });

  return {
    url: front.url,
    /** The note's shared document as this server holds it, as plain text per top-level block. */
    text: (noteId) =>
      documentOf(noteId)
        .doc.getXmlFragment("default")
        .toArray()
        .map((node) => (node instanceof Y.XmlText ? node.toString() : textOfElement(node))),
    /** Cuts every open connection to the note's document at once, as a network failure would. */
    dropConnections: (noteId) => {
      for (const connection of documentOf(noteId).connections) connection.drop();
    },
    /** Another person's copy of the note's document, in step with this one while online. */
    peer: (noteId) => peerOf(documentOf(noteId).doc),
    stop: front.stop,
    server: front.server,
  };
}

/**
 * A document that edits the served one as another client would: while online
 * each side's updates reach the other at once; going online again exchanges
 * what each missed, by state vectors.
 */
function peerOf(served) {
  const doc = new Y.Doc();
  let online = true;
  const catchUp = () => {
    Y.applyUpdate(served, Y.encodeStateAsUpdate(doc, Y.encodeStateVector(served)), doc);
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(served, Y.encodeStateVector(doc)), served);
  };
  const toServed = (update, origin) => online && origin !== served && Y.applyUpdate(served, update, doc);
  const fromServed = (update, origin) => online && origin !== doc && Y.applyUpdate(doc, update, served);
  doc.on("update", toServed);
  served.on("update", fromServed);
  catchUp();
  return {
    doc,
    setOnline(value) {
      online = value;
      if (online) catchUp();
    },
    stop() {
      served.off("update", fromServed);
      doc.destroy();
    },
  };
}

function textOfElement(element) {
  return element
    .toArray()
    .map((child) => (child instanceof Y.XmlText ? child.toString().replace(/<[^>]+>/g, "") : textOfElement(child)))
    .join("");
}
