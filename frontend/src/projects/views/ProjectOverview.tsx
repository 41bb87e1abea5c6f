// A project's overview: a tile per section, then the first few entries of
// each section that has any.
import type { ReactNode } from "react";
import { t } from "../../appearance/i18n";
import type { FolderSection } from "../../folders/folderRecords";
import { classNames } from "../../widgets/classNames";
import { SectionIcon } from "./sectionIcons";

export const OVERVIEW_LIMIT = 3;

interface Props {
  sections: FolderSection[];
  counts: Record<FolderSection, number>;
  entries(section: FolderSection, limit: number): ReactNode[];
  onOpenSection(section: FolderSection): void;
}

export function ProjectOverview({ sections, counts, entries, onOpenSection }: Props) {
  const filled = sections.filter((section) => counts[section] > 0);
  return (
    <>
      <div className="project-tiles" data-arrows="horizontal">
        {sections.map((section) => (
          <button
            key={section}
            type="button"
            className={classNames("project-tile", counts[section] === 0 && "is-empty")}
            onClick={() => onOpenSection(section)}
          >
            <span className="project-tile__glyph" aria-hidden="true">
              <SectionIcon section={section} />
            </span>
            <span className="project-tile__count">{counts[section]}</span>
            <span className="project-tile__label">{t(`projects:section.${section}`)}</span>
          </button>
        ))}
      </div>
      {filled.length === 0 && <p className="project-empty">{t("projects:detail.nothing")}</p>}
      {filled.map((section) => (
        <section key={section} className="project-preview" aria-label={t(`projects:section.${section}`)}>
          <h3 className="project-preview__head">
            <SectionIcon section={section} /> {t(`projects:section.${section}`)}
            <span className="project-preview__count">{counts[section]}</span>
          </h3>
          <div className="project-rows" data-arrows="vertical">
            {entries(section, OVERVIEW_LIMIT)}
          </div>
          {counts[section] > OVERVIEW_LIMIT && (
            <button type="button" className="button button--ghost" onClick={() => onOpenSection(section)}>
              {t("projects:detail.viewAll", { count: counts[section] })}
            </button>
          )}
        </section>
      ))}
    </>
  );
}
