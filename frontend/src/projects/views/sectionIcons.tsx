import type { FolderSection } from "../../folders/folderRecords";
import { Icon } from "../../widgets/icons";

const SECTION_ICONS: Record<FolderSection, string> = {
  task: "tasks",
  note: "notes",
  expense: "finance",
  file: "maximize",
  date: "calendar",
  link: "forward",
  deck: "flashcards",
};

export const SectionIcon = ({ section }: { section: FolderSection }) => <Icon name={SECTION_ICONS[section]} size={14} />;

/** What a project page shows: the overview, or one section's tab. */
export type ProjectTab = "overview" | FolderSection;
