// Images kept only on this device, for those that could not be uploaded.
import { LOCAL_IMAGE_PREFIX, isLocalImageSrc } from "./attachmentSources";
import { newId } from "../noteRecord";

export { isLocalImageSrc };

const DATABASE = "zintra-notes";
const STORE = "images";

let opening: Promise<IDBDatabase> | null = null;

function openDatabase(): Promise<IDBDatabase> {
  if (typeof indexedDB === "undefined") return Promise.reject(new Error("IndexedDB unavailable"));
  opening ??= new Promise<IDBDatabase>((resolve, reject) => {
    const request = indexedDB.open(DATABASE, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(new Error("open IndexedDB failed"));
  }).catch((error) => {
    opening = null;
    throw error;
  });
  return opening;
}

function run<T>(mode: IDBTransactionMode, action: (store: IDBObjectStore) => IDBRequest, failure: string): Promise<T> {
  return openDatabase().then(
    (db) =>
      new Promise<T>((resolve, reject) => {
        const request = action(db.transaction(STORE, mode).objectStore(STORE));
        request.onsuccess = () => resolve(request.result as T);
        request.onerror = () => reject(new Error(failure));
      }),
  );
}

export async function storeLocalImage(blob: Blob): Promise<string> {
  const key = newId("img-");
  await run("readwrite", (store) => store.put({ blob, createdAt: Date.now() }, key), "store image failed");
  return `${LOCAL_IMAGE_PREFIX}${key}`;
}

const urls = new Map<string, Promise<string | null>>();

/** An object URL of the stored image, or null when this device has none. */
export function readLocalImage(src: string): Promise<string | null> {
  const key = src.slice(LOCAL_IMAGE_PREFIX.length);
  let url = urls.get(key);
  if (!url) {
    url = run<{ blob?: Blob } | undefined>("readonly", (store) => store.get(key), "read image failed").then((record) =>
      record?.blob instanceof Blob ? URL.createObjectURL(record.blob) : null,
    );
    url.catch(() => urls.delete(key));
    urls.set(key, url);
  }
  return url;
}
