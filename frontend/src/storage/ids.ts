// Ids the front end makes: the web view's random UUID, else a prefix, the time and random letters.
export function frontendId(prefix: string, now = Date.now()): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const random = Array.from({ length: 8 }, () => Math.floor(Math.random() * 36).toString(36)).join("");
  return `${prefix}${now}-${random}`;
}
