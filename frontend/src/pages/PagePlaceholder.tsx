import { pageLabel } from "../shell/pages";
import type { PageProps } from "../shell/pageTypes";
import { Header } from "../widgets/Header";

/** A page whose module is not part of this build yet: its title and nothing made up. */
export default function PagePlaceholder({ kind }: PageProps) {
  return (
    <div className="page page--placeholder" data-testid={`page-${kind}`}>
      <Header title={pageLabel(kind)} />
    </div>
  );
}
