// An image as Markdown, with the characters that would end its text, address or title escaped.
const percentEncoded = (character: string) => `%${character.charCodeAt(0).toString(16).toUpperCase().padStart(2, "0")}`;

export function imageMarkdown({ src, alt, title }: { src?: unknown; alt?: unknown; title?: unknown }): string {
  const text = (value: unknown) => (typeof value === "string" ? value.trim() : "");
  const source = text(src);
  if (!source) return "";
  const caption = text(title);
  const titlePart = caption ? ` "${caption.replace(/"/g, '\\"')}"` : "";
  return `![${text(alt).replace(/[[\]\\]/g, "\\$&")}](${source.replace(/[()\s]/g, percentEncoded)}${titlePart})`;
}
