import { t } from "../appearance/i18n";
import { releaseDate, visibleSections, type ChangelogVersion as Version } from "./changelog";

/** One release: its sections in order, each entry as its label and its text. */
export function ChangelogVersion({ version, showHeading = true }: { version: Version; showHeading?: boolean }) {
  return (
    <article className="changelog-version" data-testid={`changelog-${version.version}`}>
      {showHeading && (
        <header className="changelog-version__head">
          <span className="changelog-version__number">v{version.version}</span>
          <span className="changelog-version__date">{releaseDate(version.date)}</span>
        </header>
      )}
      {visibleSections(version).map((section) => (
        <div key={section.kind} className="changelog-section">
          <div className={`changelog-section__label changelog-section__label--${section.kind}`}>
            <span className="changelog-section__dot" aria-hidden="true" />
            {t(`updates:section.${section.kind}`)}
          </div>
          <ul className="changelog-entries">
            {section.entries.map((entry, index) => (
              <li key={index} className="changelog-entry">
                <span className="changelog-entry__label">{entry.label ?? ""}</span>
                <span className="changelog-entry__text">{entry.text}</span>
              </li>
            ))}
          </ul>
        </div>
      ))}
    </article>
  );
}
