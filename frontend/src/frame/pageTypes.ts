import type { PageKind } from "./pageKinds";

/** What every page receives from the tab that shows it. */
export interface PageProps {
  kind: PageKind;
  tabId: string;
  context: Record<string, string>;
  seed?: string;
  /** Merges values into the tab's context (for example the open task). */
  updateContext(patch: Record<string, string | undefined>): void;
  setTitle(title: string | undefined): void;
  /** The page has used its one-shot seed. */
  consumeSeed(): void;
  /** Opens a page with its context in a new tab beside this one, titled until the page names it. */
  openInNewTab?(entry: { page: PageKind; context?: Record<string, string> }, title?: string): void;
}
