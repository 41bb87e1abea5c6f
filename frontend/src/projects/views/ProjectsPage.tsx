// The Projects page: a filterable grid of project cards, and one open project.
import { useEffect, useMemo, useState } from "react";
import { t } from "../../appearance/i18n";
import type { PageProps } from "../../frame/pageTypes";
import { shareLabel } from "../../sharing/shareRecords";
import { sinceLabel } from "../../today/dayLabels";
import { ConfirmDialog } from "../../widgets/ConfirmDialog";
import { useContextMenu } from "../../widgets/ContextMenu";
import { FolderIcon } from "../../widgets/icons";
import { PillTabs } from "../../widgets/PillTabs";
import { SearchInput } from "../../widgets/SearchInput";
import { classNames } from "../../widgets/classNames";
import { ITEM_SECTIONS, type Folder } from "../../folders/folderRecords";
import { useFolderItems, useFolders } from "../../folders/folderStore";
import { filterFolders, isShared, roleLabel, type FolderFilter } from "../folderSharing";
import { folderPeople } from "../../folders/memberships";
import { useIdentity } from "../identity";
import { sectionCounts } from "../../folders/memberships";
import { ProjectDetail } from "./ProjectDetail";
import { ProjectForm, type ProjectFields } from "./ProjectForm";
import { Avatar } from "./rowParts";
import "./projects.css";

type FormState = { kind: "new" } | { kind: "edit"; folder: Folder } | null;

const projectName = (folder: Folder) => folder.name || t("projects:untitledProject");

export default function ProjectsPage({ context, updateContext, setTitle }: PageProps) {
  const { folders, loaded, create, update, remove } = useFolders();
  const { folderItems } = useFolderItems();
  const { youLabel } = useIdentity();
  const [openId, setOpenId] = useState<string | null>(context.folderId ?? null);
  const [form, setForm] = useState<FormState>(null);
  const [pendingDelete, setPendingDelete] = useState<Folder | null>(null);
  const [filter, setFilter] = useState<FolderFilter>("all");
  const [query, setQuery] = useState("");
  const open = openId ? folders.find((folder) => folder.id === openId) : undefined;

  useEffect(() => setTitle(open ? projectName(open) : undefined), [open, setTitle]);
  useEffect(() => {
    if (context.folderId !== undefined && context.folderId !== openId) setOpenId(context.folderId);
    // Only a change of the tab's context opens another project.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [context.folderId]);

  const openFolder = (id: string | null) => {
    setOpenId(id);
    updateContext({ folderId: id ?? undefined });
  };

  const submitForm = (fields: ProjectFields) => {
    if (form?.kind === "edit") update(form.folder.id, fields);
    else openFolder(create(fields).id);
    setForm(null);
  };

  const confirmDelete = () => {
    if (!pendingDelete) return;
    if (openId === pendingDelete.id) openFolder(null);
    remove(pendingDelete.id);
    setPendingDelete(null);
  };

  const shown = useMemo(() => filterFolders(folders, filter, query), [folders, filter, query]);
  const sharedCount = folders.filter(isShared).length;

  const overlays = (
    <>
      {form && <ProjectForm folder={form.kind === "edit" ? form.folder : undefined} onClose={() => setForm(null)} onSubmit={submitForm} />}
      <ConfirmDialog
        open={pendingDelete !== null}
        title={pendingDelete ? t("projects:list.deleteTitle", { name: projectName(pendingDelete) }) : ""}
        message={t("projects:list.deleteMessage")}
        confirmLabel={t("projects:list.delete")}
        onConfirm={confirmDelete}
        onCancel={() => setPendingDelete(null)}
      />
    </>
  );

  if (open) {
    return (
      <div className="projects-page" data-testid="page-folders">
        <ProjectDetail
          key={open.id}
          folder={open}
          onBack={() => openFolder(null)}
          onEdit={() => setForm({ kind: "edit", folder: open })}
          onDelete={() => setPendingDelete(open)}
        />
        {overlays}
      </div>
    );
  }

  const trimmed = query.trim();
  let empty: string | null = null;
  if (loaded && folders.length === 0) empty = t("projects:list.none");
  else if (loaded && shown.length === 0) empty = trimmed ? t("projects:list.noMatch", { query: trimmed }) : t("projects:list.noneInFilter");

  return (
    <div className="projects-page" data-testid="page-folders">
      <header className="projects-head" data-region>
        <h1 className="projects-head__title">{t("projects:list.heading")}</h1>
        <button type="button" className="button button--primary" onClick={() => setForm({ kind: "new" })} data-testid="new-project">
          {`+ ${t("projects:list.newProject")}`}
        </button>
      </header>
      <div className="projects-bar" data-region>
        <PillTabs
          value={filter}
          onChange={setFilter}
          ariaLabel={t("projects:list.filter")}
          options={[
            { value: "all", label: t("projects:list.all"), count: folders.length },
            { value: "shared", label: t("projects:list.shared"), count: sharedCount },
            { value: "private", label: t("projects:list.onlyMe"), count: folders.length - sharedCount },
          ]}
        />
        <SearchInput value={query} onChange={setQuery} placeholder={t("projects:list.search")} ariaLabel={t("projects:list.search")} />
      </div>
      <div className="projects-grid" data-region data-arrows="both" data-testid="projects-grid">
        {!loaded && <p className="project-empty">{t("projects:list.loading")}</p>}
        {empty && <p className="project-empty">{empty}</p>}
        {shown.map((folder) => (
          <ProjectCard
            key={folder.id}
            folder={folder}
            counts={sectionCounts(folderItems, folder.id)}
            youLabel={youLabel}
            onOpen={() => openFolder(folder.id)}
            onEdit={() => setForm({ kind: "edit", folder })}
            onDelete={() => setPendingDelete(folder)}
          />
        ))}
      </div>
      {overlays}
    </div>
  );
}

interface CardProps {
  folder: Folder;
  counts: ReturnType<typeof sectionCounts>;
  youLabel: string;
  onOpen: () => void;
  onEdit: () => void;
  onDelete: () => void;
}

function ProjectCard({ folder, counts, youLabel, onOpen, onEdit, onDelete }: CardProps) {
  const name = projectName(folder);
  const target = useMemo(
    () => ({
      contextMenuTitle: name,
      getContextMenuItems: () => [
        { id: "open", label: t("projects:list.open"), onSelect: onOpen },
        ...(folder.share
          ? []
          : [
              { id: "edit", label: t("projects:list.edit"), onSelect: onEdit },
              { id: "sep", type: "separator" as const },
              { id: "delete", label: t("projects:list.delete"), danger: true, onSelect: onDelete },
            ]),
      ],
    }),
    [name, folder.share, onOpen, onEdit, onDelete],
  );
  const { onContextMenu } = useContextMenu(target);
  const chips = ITEM_SECTIONS.filter((section) => counts[section] > 0);
  const role = roleLabel(folder);
  const people = folderPeople(folder, youLabel);
  return (
    <button type="button" className="project-card" onClick={onOpen} onContextMenu={onContextMenu} data-testid="project-card">
      <span className="project-card__top">
        <span className={classNames("project-chip", folder.color && `project-chip--${folder.color}`)} aria-hidden="true">
          {folder.icon ?? <FolderIcon />}
        </span>
        <span className="project-card__people">
          {people.slice(0, 3).map((person) => (
            <Avatar key={person.key} label={person.label} seed={person.key} pending={person.pending} />
          ))}
        </span>
      </span>
      <span className="project-card__name">{name}</span>
      <span className="project-card__share">{shareLabel(folder, "sharing:label") ?? t("projects:list.onlyYou")}</span>
      <span className="project-card__chips chip-row">
        {chips.length === 0 ? (
          <span className="project-card__nothing">{t("projects:list.nothingYet")}</span>
        ) : (
          chips.map((section) => (
            <span key={section} className="project-card__chip">
              {counts[section]} {t(`projects:section.${section}`)}
            </span>
          ))
        )}
      </span>
      <span className="project-card__foot">
        <span>{t("projects:list.updated", { since: sinceLabel(folder.updatedAt) })}</span>
        {role && <span>{role}</span>}
      </span>
    </button>
  );
}
