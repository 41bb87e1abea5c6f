// A server in front of the fake backend for the sockets it does not serve: every
// plain request is passed on to the backend, and each WebSocket upgrade goes to
// the handler the test gives for its path (or is refused with 404).
import { createHash } from "node:crypto";
import { createServer, request as httpRequest } from "node:http";

const GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
const TEXT = 1;
const BINARY = 2;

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
  let opcodeOfMessage = BINARY;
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
      if (opcode !== 0) opcodeOfMessage = opcode;
      parts.push(payload);
      if (fin) {
        onMessage(Buffer.concat(parts), opcodeOfMessage === TEXT);
        parts = [];
      }
    }
  };
}

/**
 * `route(url)` answers an upgrade: null refuses it, a function takes the open connection
 * ({ send(bytes), sendText(text), drop() }) and returns { message(bytes, isText), closed() }.
 */
export async function startSocketFront(backendUrl, route) {
  const backend = new URL(backendUrl);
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
    const open = route(req.url ?? "");
    if (!open) {
      socket.end("HTTP/1.1 404 Not Found\r\n\r\n");
      return;
    }
    const accept = createHash("sha1").update(`${req.headers["sec-websocket-key"]}${GUID}`).digest("base64");
    socket.write(
      `HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`,
    );
    const handler = open({
      send: (bytes) => socket.writable && socket.write(frame(BINARY, Buffer.from(bytes))),
      sendText: (text) => socket.writable && socket.write(frame(TEXT, Buffer.from(text))),
      drop: () => socket.destroy(),
    });
    const onControl = (opcode, payload) => {
      if (opcode === 9) socket.write(frame(10, payload));
      if (opcode === 8) socket.end(frame(8, Buffer.alloc(0)));
    };
    socket.on("data", frameReader(handler.message, onControl));
    let closed = false;
    const close = () => {
      if (closed) return;
      closed = true;
      handler.closed();
    };
    socket.on("close", close);
    socket.on("error", close);
  });

  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    stop: () =>
      new Promise((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.closeAllConnections();
        server.close(() => resolve());
      }),
    server,
  };
}
