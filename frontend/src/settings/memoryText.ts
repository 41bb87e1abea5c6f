// Reading the assistant's profile and memory documents into titled groups of entries.

export interface MemoryGroup {
  title: string | null;
  entries: { text: string; until: string | null }[];
}

const EXPIRY = /\s*\(\s*expires\s*:\s*(\d{4}-\d{2}-\d{2})\s*\)\s*$/;

/** `title` is the document's own first-line heading ("# USER.md" or "# MEMORY.md"). */
export function parseMemoryText(text: string, title: string, withExpiry = false): MemoryGroup[] {
  const groups: MemoryGroup[] = [];
  let current: MemoryGroup | null = null;
  for (const line of text.split(/\r?\n/)) {
    const trimmed = line.trim();
    if (trimmed === "" || trimmed === title) continue;
    const heading = /^##\s+(.+)$/.exec(trimmed);
    if (heading) {
      current = { title: heading[1].trim(), entries: [] };
      groups.push(current);
      continue;
    }
    if (!current) {
      current = { title: null, entries: [] };
      groups.push(current);
    }
    const entry = trimmed.replace(/^[-*]\s*/, "");
    const expiry = withExpiry ? EXPIRY.exec(entry) : null;
    current.entries.push(expiry ? { text: entry.slice(0, expiry.index), until: expiry[1] } : { text: entry, until: null });
  }
  return groups.filter((group) => group.entries.length > 0);
}
