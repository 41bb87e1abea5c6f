// Bytes as standard Base64 text with "=" padding, the form binary data takes
// across the command bridge.

// A multiple of three: every slice but the last encodes without padding, so
// the slices join into one valid text.
const SLICE = 3 * 10_922;

export function encodeBase64(bytes: Uint8Array): string {
  const parts: string[] = [];
  for (let start = 0; start < bytes.length; start += SLICE) {
    parts.push(btoa(String.fromCharCode(...bytes.subarray(start, start + SLICE))));
  }
  return parts.join("");
}

/** Characters outside the Base64 alphabet (line breaks, spaces) are skipped. */
export function decodeBase64(text: string): Uint8Array {
  const binary = atob(text.replace(/[^A-Za-z0-9+/=]/g, ""));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
