// The head of an open project: back, its name and people, the add and more
// buttons, and the tabs of its sections.
import { t } from "../../appearance/i18n";
import type { Folder, FolderSection } from "../../folders/folderRecords";
import type { FolderPerson } from "../../folders/memberships";
import { classNames } from "../../widgets/classNames";
import { FolderIcon, MoreIcon } from "../../widgets/icons";
import { Avatar } from "./rowParts";
import { SectionIcon, type ProjectTab } from "./sectionIcons";

interface Props {
  folder: Folder;
  people: FolderPerson[];
  /** The sharing line beside the people, when the project is shared. */
  share: string | null;
  viewer: boolean;
  activeTab: ProjectTab;
  sections: FolderSection[];
  counts: Record<FolderSection, number>;
  onBack(): void;
  onTab(tab: ProjectTab): void;
  onShare(): void;
  onNewItem(anchor: HTMLElement): void;
  onAdd(section: FolderSection): void;
  onMore(anchor: HTMLElement): void;
  addLabel(section: FolderSection): string;
}

export function ProjectHeader({
  folder,
  people,
  share,
  viewer,
  activeTab,
  sections,
  counts,
  onBack,
  onTab,
  onShare,
  onNewItem,
  onAdd,
  onMore,
  addLabel,
}: Props) {
  return (
    <header className="project-head" data-region>
      <button type="button" className="button button--ghost project-head__back" onClick={onBack}>
        <span aria-hidden="true">←</span> {t("projects:detail.back")}
      </button>
      <div className="project-head__main">
        <span className={classNames("project-chip project-chip--lg", folder.color && `project-chip--${folder.color}`)} aria-hidden="true">
          {folder.icon ?? <FolderIcon />}
        </span>
        <div className="project-head__text">
          <h1 className="project-head__name">{folder.name || t("projects:untitledProject")}</h1>
          {folder.description && <p className="project-head__description">{folder.description}</p>}
          <div className="project-head__people">
            {people.slice(0, 4).map((person) => (
              <Avatar key={person.key} label={person.label} seed={person.key} pending={person.pending} />
            ))}
            {share && (
              <button type="button" className="project-head__share" onClick={onShare}>
                {share}
              </button>
            )}
          </div>
        </div>
        <div className="project-head__actions" data-arrows="horizontal">
          {!viewer &&
            (activeTab === "overview" ? (
              <button type="button" className="button button--primary" onClick={(event) => onNewItem(event.currentTarget)}>
                {`+ ${t("projects:detail.newItem")}`}
              </button>
            ) : (
              <button type="button" className="button button--primary" onClick={() => onAdd(activeTab)} data-testid="section-add">
                {addLabel(activeTab)}
              </button>
            ))}
          <button
            type="button"
            className="icon-button"
            aria-label={t("projects:detail.moreOptions")}
            title={t("projects:detail.moreOptions")}
            onClick={(event) => onMore(event.currentTarget)}
          >
            <MoreIcon />
          </button>
        </div>
      </div>
      <div className="project-tabs" role="tablist" aria-label={t("projects:detail.sections")} data-arrows="horizontal">
        {(["overview", ...sections] as ProjectTab[]).map((entry) => (
          <button
            key={entry}
            type="button"
            role="tab"
            aria-selected={activeTab === entry}
            className={classNames("project-tab", activeTab === entry && "is-active")}
            onClick={() => onTab(entry)}
            data-testid={`project-tab-${entry}`}
          >
            {entry === "overview" ? (
              t("projects:detail.overview")
            ) : (
              <>
                <SectionIcon section={entry} /> {t(`projects:section.${entry}`)}
                <span className="project-tab__count">{counts[entry]}</span>
              </>
            )}
          </button>
        ))}
      </div>
    </header>
  );
}
