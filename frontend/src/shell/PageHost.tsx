import { Suspense, useMemo } from "react";
import { t } from "../appearance/i18n";
import { currentEntry } from "../layout/entries";
import type { Tab } from "../layout/model";
import * as W from "../layout/workspace";
import { ErrorBoundary } from "../widgets/ErrorBoundary";
import { isPageKind } from "../frame/pageKinds";
import { pageComponent } from "./pages";
import { pageLabel } from "../frame/pageKinds";
import type { PageProps } from "../frame/pageTypes";

type PageEntry = Parameters<NonNullable<PageProps["openInNewTab"]>>[0];
import type { WorkspaceChange } from "./useWorkspace";

interface Props {
  tab: Tab;
  userKey: string;
  change: (operation: WorkspaceChange) => void;
}

function CrashPanel({ kind, error, retry }: { kind: string; error: Error; retry: () => void }) {
  return (
    <div className="page-crash" role="alert">
      <div className="eyebrow">{t("common:pagecrash.pageStopped", { name: pageLabel(kind) })}</div>
      <h2 className="page-crash__title">{t("common:pagecrash.thisPageStoppedShort")}</h2>
      <p className="page-crash__body">{t("common:pagecrash.somethingInItCouldnTRead")}</p>
      <pre className="page-crash__error">{error.message}</pre>
      <button type="button" className="button button--primary" onClick={retry}>
        {t("common:pagecrash.tryAgain")}
      </button>
    </div>
  );
}

/** One tab's page, inside its own suspense and crash boundaries. */
export function PageHost({ tab, userKey, change }: Props) {
  const entry = currentEntry(tab);
  const kind = isPageKind(entry.page) ? entry.page : "today";
  const Page = pageComponent(kind);
  const pageKey = `${userKey}:${tab.id}:${kind}`;
  const actions = useMemo(
    () => ({
      updateContext: (patch: Record<string, string | undefined>) => change((ws) => W.updateContext(ws, patch, tab.id)),
      setTitle: (title: string | undefined) => change((ws) => W.setTabTitle(ws, title, tab.id)),
      consumeSeed: () => change((ws) => W.consumeSeed(ws, tab.id)),
      openInNewTab: (entry: PageEntry, title?: string) => change((ws) => W.newTabBeside(ws, entry, tab.id, title)),
    }),
    [change, tab.id],
  );
  const props: PageProps = { kind, tabId: tab.id, context: entry.context ?? {}, seed: entry.seed, ...actions };
  return (
    <ErrorBoundary
      label={`${kind} page`}
      resetKey={pageKey}
      fallback={(error, retry) => <CrashPanel kind={kind} error={error} retry={retry} />}
    >
      <Suspense fallback={<div className="page-fallback" />}>
        <Page key={pageKey} {...props} />
      </Suspense>
    </ErrorBoundary>
  );
}
