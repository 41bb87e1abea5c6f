// The working folder a shell reports with OSC 7 ("file://host/path").
export function folderFromOsc7(value: string): string | null {
  if (!value.startsWith("file://")) return null;
  const slash = value.indexOf("/", "file://".length);
  if (slash < 0) return null;
  try {
    const path = decodeURIComponent(value.slice(slash));
    return /^\/[A-Za-z]:/.test(path) ? path.slice(1) : path;
  } catch {
    return null;
  }
}
