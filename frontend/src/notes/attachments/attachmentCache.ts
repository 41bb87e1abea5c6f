// Attachment images downloaded once per page and shown from object URLs.
import { downloadAttachment } from "./attachmentFiles";

const cache = new Map<string, Promise<string>>();

export function attachmentObjectUrl(id: string): Promise<string> {
  const cached = cache.get(id);
  if (cached) return cached;
  const promise = downloadAttachment(id).then(({ mime, bytes }) => URL.createObjectURL(new Blob([bytes as BlobPart], { type: mime })));
  promise.catch(() => {
    if (cache.get(id) === promise) cache.delete(id);
  });
  cache.set(id, promise);
  return promise;
}
