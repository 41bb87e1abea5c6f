// The navigation bus: any window may ask the main shell to show a page.
import { createCell, memberOf } from "../storage/cell";
import { CURRENT_PAGE_KINDS, type CurrentPage } from "./pageKinds";
import { emit } from "../bridge/commands";
import type { NavigationRequest } from "../bridge/eventTable";
import { subscribeCrossWindow } from "../bridge/subscription";

export type { NavigationRequest };

const NAVIGATE_LOCAL = "zintra:navigate";
const NAVIGATE_CROSS = "zintra://navigate" as const;
const NAVIGATE_BACK = "zintra:navigate-back";

let requestCounter = 0;
const windowTag = Math.random().toString(36).slice(2, 10);

export function requestPage(request: NavigationRequest): void {
  const tagged = { ...request, requestId: `${windowTag}-${++requestCounter}` };
  window.dispatchEvent(new CustomEvent(NAVIGATE_LOCAL, { detail: tagged }));
  emit(NAVIGATE_CROSS, tagged).catch(() => {});
}

/** Remembers the last requests handled, so the copy of one that comes back across windows is skipped. */
export function createRequestDeduper(capacity = 32): (request: NavigationRequest) => boolean {
  const seen: string[] = [];
  return (request) => {
    if (!request.requestId) return true;
    if (seen.includes(request.requestId)) return false;
    seen.push(request.requestId);
    if (seen.length > capacity) seen.shift();
    return true;
  };
}

export function requestBack(): void {
  window.dispatchEvent(new CustomEvent(NAVIGATE_BACK));
}

export function onPageRequest(handler: (request: NavigationRequest) => void): () => void {
  const listener = (event: Event) => {
    const detail = (event as CustomEvent<NavigationRequest>).detail;
    if (detail && typeof detail.page === "string") handler(detail);
  };
  window.addEventListener(NAVIGATE_LOCAL, listener);
  return () => window.removeEventListener(NAVIGATE_LOCAL, listener);
}

export function onPageRequestShell(handler: (request: NavigationRequest) => void): () => void {
  return subscribeCrossWindow(NAVIGATE_CROSS, (request: NavigationRequest | null) => {
    if (request && typeof request.page === "string") handler(request);
  });
}

export function onBackRequest(handler: () => void): () => void {
  window.addEventListener(NAVIGATE_BACK, handler);
  return () => window.removeEventListener(NAVIGATE_BACK, handler);
}

const currentPageCell = createCell<CurrentPage>({
  key: "zintra.currentPage",
  defaultValue: "today",
  parse: memberOf(CURRENT_PAGE_KINDS),
});

export const readCurrentPage = (): CurrentPage => currentPageCell.read();
export function writeCurrentPage(page: string): void {
  if ((CURRENT_PAGE_KINDS as readonly string[]).includes(page)) currentPageCell.write(page as CurrentPage);
}

/** The context a navigation request carries into the tab's entry. */
export function contextOfRequest(request: NavigationRequest): Record<string, string> {
  const context: Record<string, string | undefined> = {
    taskId: request.taskId,
    noteId: request.noteId,
    folderId: request.folderId,
    returnFolderId: request.returnFolderId,
    automationId: request.automationId,
    deckId: request.deckId,
    deckReview: request.deckReview ? "1" : undefined,
  };
  return Object.fromEntries(Object.entries(context).filter((pair): pair is [string, string] => typeof pair[1] === "string"));
}
