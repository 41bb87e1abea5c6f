import { act, Suspense, type ComponentType } from "react";
import { createRoot } from "react-dom/client";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { PageProps } from "../src/frame/pageTypes";

const props: PageProps = { kind: "blank", tabId: "tab", context: {}, updateContext() {}, setTitle() {}, consumeSeed() {} };

/** What one synchronous render of the page shows, before anything it waits for has come. */
function firstCommit(Page: ComponentType<PageProps>): HTMLElement {
  const container = document.createElement("div");
  act(() => createRoot(container).render(<Suspense fallback={<i data-testid="fallback" />}>{<Page {...props} />}</Suspense>));
  return container;
}

describe("a page's component", () => {
  let pages: typeof import("../src/shell/pages");
  beforeEach(async () => {
    vi.resetModules();
    pages = await import("../src/shell/pages");
  });

  it("renders at its first commit once its code was loaded ahead", async () => {
    await pages.beginLoadingPages(["blank"]);
    const shown = firstCommit(pages.pageComponent("blank"));
    expect(shown.querySelector('[data-testid="page-blank"]')).not.toBeNull();
    expect(shown.querySelector('[data-testid="fallback"]')).toBeNull();
  });

  it("stays the one it first rendered with once its code comes, so that no page is mounted anew", async () => {
    const first = pages.pageComponent("blank");
    expect(firstCommit(first).querySelector('[data-testid="fallback"]')).not.toBeNull();
    await pages.beginLoadingPages(["blank"]);
    expect(pages.pageComponent("blank")).toBe(first);
  });
});
