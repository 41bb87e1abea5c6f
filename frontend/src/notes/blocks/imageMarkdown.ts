// An image as Markdown, with the characters that would end its text or title escaped.
export function imageMarkdown({ src, alt, title }: { src?: unknown; alt?: unknown; title?: unknown }): string {
  const text = (value: unknown) => (typeof value === "string" ? value.trim() : "");
  const source = text(src);
  if (!source) return "";
  const caption = text(title);
  const titlePart = caption ? ` "${caption.replace(/"/g, '\\"')}"` : "";
  return `![${text(alt).replace(/\]/g, "\\]")}](${source}${titlePart})`;
}
