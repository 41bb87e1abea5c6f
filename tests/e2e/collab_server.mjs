// The backend's note collaboration as the tests need it: a server in front of
// the fake backend that passes every request on to it, except the note
// collaboration sockets, which it serves itself with a real shared document per
// note speaking the sync and presence messages.
import { createHash } from "node:crypto";
import { createServer, request as httpRequest } from "node:http";
import { createRequire } from "node:module";

// The document library and its protocols, as the front end has them installed.
const require = createRequire(new URL("../../frontend/package.json", import.meta.url));
const Y = require("yjs");
const syncProtocol = require("y-protocols/sync");
const encoding = require("lib0/encoding");
const decoding = require("lib0/decoding");

const COLLAB = /^\/v1\/realtime\/notes\/([^/]+)\/collab/;
const GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

function frame(opcode, payload) {
  const length = payload.length;
  const head = length < 126 ? Buffer.from([0x80 | opcode, length]) : length < 65536 ? Buffer.alloc(4) : Buffer.alloc(10);
  if (length >= 126) {
    head[0] = 0x80 | opcode;
    if (length < 65536) {
      head[1] = 126;
      head.writeUInt16BE(length, 2);
    } else {
      head[1] = 127;
      head.writeBigUInt64BE(BigInt(length), 2);
    }
  }
  return Buffer.concat([head, payload]);
}

/** Reads the client's masked frames as they arrive; calls back with each whole message. */
function frameReader(onMessage, onControl) {
  let buffered = Buffer.alloc(0);
  let parts = [];
  return (chunk) => {
    buffered = Buffer.concat([buffered, chunk]);
    for (;;) {
      if (buffered.length < 2) return;
      const fin = (buffered[0] & 0x80) !== 0;
      const opcode = buffered[0] & 0x0f;
      let length = buffered[1] & 0x7f;
      let offset = 2;
      if (length === 126) {
        if (buffered.length < 4) return;
        length = buffered.readUInt16BE(2);
        offset = 4;
      } else if (length === 127) {
        if (buffered.length < 10) return;
        length = Number(buffered.readBigUInt64BE(2));
        offset = 10;
      }
      const masked = (buffered[1] & 0x80) !== 0;
      const maskAt = offset;
      if (masked) offset += 4;
      if (buffered.length < offset + length) return;
      const payload = Buffer.from(buffered.subarray(offset, offset + length));
      if (masked) for (let i = 0; i < payload.length; i += 1) payload[i] ^= buffered[maskAt + (i % 4)];
      buffered = buffered.subarray(offset + length);
      if (opcode >= 8) {
        onControl(opcode, payload);
        continue;
      }
      parts.push(payload);
      if (fin) {
        onMessage(Buffer.concat(parts));
        parts = [];
      }
    }
  };
}

export async function startCollabServer(backendUrl) {
  const backend = new URL(backendUrl);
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

  const server = createServer((req, res) => {
    const forward = httpRequest(
      {
        host: backend.hostname,
        port: backend.port,
        method: req.method,
        path: req.url,
        headers: req.headers,
      },
      (answer) => {
        res.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(res);
      },
    );
    forward.on("error", () => res.destroy());
    req.pipe(forward);
  });

  const sockets = new Set();
  server.on("upgrade", (req, socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
    const match = COLLAB.exec(req.url ?? "");
    if (!match) {
      socket.end("HTTP/1.1 404 Not Found\r\n\r\n");
      return;
    }
    const accept = createHash("sha1").update(`${req.headers["sec-websocket-key"]}${GUID}`).digest("base64");
    socket.write(
      `HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`,
    );
    const { doc, connections } = documentOf(decodeURIComponent(match[1]));
    const connection = {
      send: (bytes) => socket.writable && socket.write(frame(2, Buffer.from(bytes))),
    };
    connections.add(connection);
    const onMessage = (bytes) => {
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
    const onControl = (opcode, payload) => {
      if (opcode === 9) socket.write(frame(10, payload));
      if (opcode === 8) socket.end(frame(8, Buffer.alloc(0)));
    };
    socket.on("data", frameReader(onMessage, onControl));
    const drop = () => connections.delete(connection);
    socket.on("close", drop);
    socket.on("error", drop);
  });

  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    /** The note's shared document as this server holds it, as plain text per top-level block. */
    text: (noteId) =>
      documentOf(noteId)
        .doc.getXmlFragment("default")
        .toArray()
        .map((node) => (node instanceof Y.XmlText ? node.toString() : textOfElement(node))),
    stop: () =>
      new Promise((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.closeAllConnections();
        server.close(() => resolve());
      }),
    server,
  };
}

function textOfElement(element) {
  return element
    .toArray()
    .map((child) => (child instanceof Y.XmlText ? child.toString().replace(/<[^>]+>/g, "") : textOfElement(child)))
    .join("");
}
