// A release location of our own for the updater: latest.json, changelog.json and a
// package signed with a minisign key made for the run (Ed25519, BLAKE2b-prehashed).
import { createHash, generateKeyPairSync, randomBytes, sign } from "node:crypto";
import { createServer } from "node:http";

const b64 = (bytes) => Buffer.from(bytes).toString("base64");

export function makeSigningKey() {
  const { publicKey, privateKey } = generateKeyPairSync("ed25519");
  const keyId = randomBytes(8);
  const raw = Buffer.from(publicKey.export({ format: "jwk" }).x, "base64url");
  const hexId = Buffer.from(keyId).reverse().toString("hex").toUpperCase();
  const publicFile = `untrusted comment: minisign public key ${hexId}\n${b64(Buffer.concat([Buffer.from("Ed"), keyId, raw]))}\n`;
  return {
    /** Base64 of the public-key file, as the updater's settings carry it. */
    encodedPublicKey: b64(publicFile),
    /** Base64 of the signature file of `data`. */
    sign(data) {
      const digest = createHash("blake2b512").update(data).digest();
      const signature = sign(null, digest, privateKey);
      const trusted = "timestamp:1700000000\tfile:zintra.pkg";
      const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), privateKey);
      const line = b64(Buffer.concat([Buffer.from("ED"), keyId, signature]));
      return b64(`untrusted comment: signature from the test rig\n${line}\ntrusted comment: ${trusted}\n${b64(global)}\n`);
    },
  };
}

/** A body sent in part, with its full length announced, until `release()` lets the rest go. */
export class HeldBody {
  constructor(data, sentFirst) {
    this.bytes = Buffer.from(data);
    this.sentFirst = sentFirst;
    this.released = new Promise((resolve) => (this.release = resolve));
  }
}

/**
 * Serves the release files from `files` (path → body, changeable while running) on
 * 127.0.0.1; resolves with its base URL, the paths asked for, and a stop function.
 */
export async function startReleaseServer(files) {
  const asked = [];
  const server = createServer((request, response) => {
    asked.push(request.url);
    const body = files[request.url];
    if (body === undefined) {
      response.writeHead(404).end();
      return;
    }
    if (body instanceof HeldBody) {
      response.writeHead(200, { "content-type": "application/octet-stream", "content-length": body.bytes.length });
      response.write(body.bytes.subarray(0, body.sentFirst));
      body.released.then(() => response.end(body.bytes.subarray(body.sentFirst)));
      return;
    }
    response.writeHead(200, { "content-type": "application/octet-stream" }).end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const url = `http://127.0.0.1:${server.address().port}`;
  return {
    url,
    asked,
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}
