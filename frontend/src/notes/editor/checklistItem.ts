// The checklist item of every note field, its box labelled in the reader's language.
import TaskItem from "@tiptap/extension-task-item";
import { t } from "../../appearance/i18n";

export const ChecklistItem = TaskItem.configure({
  nested: true,
  a11y: {
    checkboxLabel: (node) =>
      node.textContent ? t("notes:noteeditor.checklistItem", { text: node.textContent }) : t("notes:noteeditor.emptyChecklistItem"),
  },
});
