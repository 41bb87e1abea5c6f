// The dialog that creates a project or edits its name, look and sections.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { Dialog } from "../../widgets/Dialog";
import { Toggle } from "../../widgets/Toggle";
import { classNames } from "../../widgets/classNames";
import { canonicalSections, folderSections, FOLDER_SECTIONS, type Folder, type FolderSection } from "../../folders/folderRecords";
import { ChoiceField, Field } from "../../widgets/forms";

export const PROJECT_ICONS = ["📁", "🌿", "✈️", "🏠", "💼", "📚", "🎯", "💡", "🛒", "🎉", "🧾", "❤️"];
export const PROJECT_COLORS = ["sage", "sky", "amber", "rose", "teal", "violet", "plum", "clay", "ink3"] as const;

export interface ProjectFields {
  name: string;
  description?: string;
  icon?: string;
  color?: string;
  sections: FolderSection[];
}

interface Props {
  folder?: Folder;
  onClose: () => void;
  onSubmit: (fields: ProjectFields) => void;
}

export function ProjectForm({ folder, onClose, onSubmit }: Props) {
  const [name, setName] = useState(folder?.name ?? "");
  const [description, setDescription] = useState(folder?.description ?? "");
  const [icon, setIcon] = useState<string | undefined>(folder?.icon);
  const [color, setColor] = useState<string | undefined>(folder?.color);
  const [sections, setSections] = useState<FolderSection[]>(folder ? folderSections(folder) : [...FOLDER_SECTIONS]);
  const title = t(folder ? "projects:form.editTitle" : "projects:form.newTitle");
  const canSave = name.trim() !== "";

  const toggleSection = (section: FolderSection, on: boolean) => {
    if (!on && sections.length === 1 && sections[0] === section) return;
    setSections(canonicalSections(on ? [...sections, section] : sections.filter((entry) => entry !== section)));
  };

  const submit = () => {
    if (!canSave) return;
    onSubmit({ name: name.trim(), description: description.trim() || undefined, icon, color, sections });
  };

  return (
    <Dialog label={title} onClose={onClose} className="project-form">
      <div className="eyebrow">{t("projects:form.eyebrow")}</div>
      <h2 className="project-form__title">{title}</h2>
      <div className="project-form__body" data-region data-arrows="vertical">
        <Field label={t("projects:form.name")}>
          <input
            className="input"
            autoFocus
            value={name}
            placeholder={t("projects:form.namePlaceholder")}
            data-testid="project-name"
            onChange={(event) => setName(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") submit();
            }}
          />
        </Field>
        <Field label={t("projects:form.description")}>
          <textarea
            className="input project-form__description"
            rows={2}
            value={description}
            placeholder={t("projects:form.descriptionPlaceholder")}
            onChange={(event) => setDescription(event.target.value)}
          />
        </Field>
        <ChoiceField
          className="project-form__swatches chip-row"
          label={t("projects:form.icon")}
          options={[undefined, ...PROJECT_ICONS]}
          value={icon}
          onChange={setIcon}
          keyOf={(choice) => choice ?? "none"}
          optionClass="project-form__swatch"
          chosenClass="is-on"
          nameOf={(choice) => choice ?? t("projects:form.noIcon")}
        >
          {(choice) => choice ?? "—"}
        </ChoiceField>
        <ChoiceField<string | undefined>
          className="project-form__swatches chip-row"
          label={t("projects:form.color")}
          options={[undefined, ...PROJECT_COLORS]}
          value={color}
          onChange={setColor}
          keyOf={(choice) => choice ?? "none"}
          optionClass={(choice) => classNames("project-form__swatch", choice && `project-chip--${choice}`)}
          chosenClass="is-on"
          nameOf={(choice) => (choice ? t(`projects:colors.${choice}`) : t("projects:form.noColor"))}
          titled
        >
          {(choice) => (choice ? "" : "—")}
        </ChoiceField>
        <div className="field">
          <span className="field__label">{t("projects:form.holds")}</span>
          <span className="field__hint">{t("projects:form.holdsHint")}</span>
          <div className="project-form__sections">
            {FOLDER_SECTIONS.map((section) => (
              <label key={section} className="project-form__section">
                <span>{t(`projects:section.${section}`)}</span>
                <Toggle
                  value={sections.includes(section)}
                  onChange={(on) => toggleSection(section, on)}
                  ariaLabel={t(`projects:section.${section}`)}
                />
              </label>
            ))}
          </div>
        </div>
      </div>
      <div className="project-form__actions" data-arrows="horizontal">
        <button type="button" className="button button--ghost" onClick={onClose}>
          {t("projects:form.cancel")}
        </button>
        <button type="button" className="button button--primary" disabled={!canSave} onClick={submit} data-testid="project-save">
          {t(folder ? "projects:form.save" : "projects:form.create")}
        </button>
      </div>
    </Dialog>
  );
}
