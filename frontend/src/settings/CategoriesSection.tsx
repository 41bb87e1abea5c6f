import { useEffect, useState } from "react";
import { t } from "../appearance/i18n";
import {
  CATEGORY_COLORS,
  CATEGORY_ICONS,
  colorName,
  deleteCategory,
  makeCategory,
  readCategories,
  saveCategories,
  updateCategory,
  useCategories,
  type Category,
} from "../tasks/categories";
import { classNames } from "../widgets/classNames";
import { ChoiceField, Field, GhostButton, PrimaryButton } from "../widgets/forms";
import { Toggle } from "../widgets/Toggle";
import { CategoryIcon, TrashIcon } from "../widgets/icons";
import "../tasks/views/tasks.css";

const tx = (key: string, options?: Record<string, unknown>) => t(`prefs:categories.${key}`, options);

type Draft = Pick<Category, "name" | "color" | "icon" | "mandatory" | "escalateEveryMinutes" | "style">;

const NEW_DRAFT = (): Draft => ({
  name: tx("newCategory"),
  color: "sage",
  icon: "tag",
  mandatory: false,
  escalateEveryMinutes: 30,
  style: "nudge",
});

/** The repeat field: rounded minutes within a day; anything else is 30. */
export function escalationMinutes(text: string): number {
  const value = Number(text);
  return text.trim() !== "" && Number.isFinite(value) ? Math.min(1440, Math.max(0, Math.round(value))) : 30;
}

// An intent is honoured once per distinct value, even across openings of the panel.
let lastIntent: string | undefined;

function CategoryForm({ initial, onCancel, onSave }: { initial: Draft; onCancel: () => void; onSave: (draft: Draft) => void }) {
  const [draft, setDraft] = useState(initial);
  const [repeat, setRepeat] = useState(String(initial.escalateEveryMinutes));
  const change = (patch: Partial<Draft>) => setDraft((current) => ({ ...current, ...patch }));
  const canSave = draft.name.trim() !== "";
  return (
    <form
      className="category-form"
      data-testid="category-form"
      onSubmit={(event) => {
        event.preventDefault();
        if (canSave) onSave({ ...draft, name: draft.name.trim(), escalateEveryMinutes: escalationMinutes(repeat) });
      }}
    >
      <Field label={tx("name")}>
        <input
          className="input"
          value={draft.name}
          placeholder={tx("namePlaceholder")}
          autoFocus
          data-testid="category-name"
          onChange={(e) => change({ name: e.target.value })}
        />
      </Field>
      <ChoiceField
        className="dot-choices"
        label={tx("color")}
        options={CATEGORY_COLORS}
        value={CATEGORY_COLORS.find((color) => color.id === draft.color)}
        onChange={(color) => change({ color: color.id })}
        keyOf={(color) => color.id}
        optionClass={(color) => `dot-choice cat--${color.id}`}
        nameOf={(color) => colorName(color.id)}
        titled
      />
      <ChoiceField
        className="icon-choices"
        label={tx("icon")}
        options={CATEGORY_ICONS}
        value={draft.icon}
        onChange={(icon) => change({ icon })}
        optionClass={`icon-choice cat--${draft.color}`}
        nameOf={(icon) => icon}
      >
        {(icon) => <CategoryIcon icon={icon} size={16} />}
      </ChoiceField>
      <div className="settings-row settings-row--plain">
        <div className="settings-row__text">
          <div className="settings-row__label">{tx("completeMandatorily")}</div>
          <div className="settings-row__hint">{tx("keepReminding")}</div>
        </div>
        <Toggle value={draft.mandatory} ariaLabel={tx("completeMandatorily")} onChange={(mandatory) => change({ mandatory })} />
      </div>
      {draft.mandatory && (
        <div className="category-form__mandatory">
          <Field label={tx("repeatEvery")}>
            <input className="input input--number" type="number" value={repeat} onChange={(e) => setRepeat(e.target.value)} />
          </Field>
          <label className="field">
            <span className="field__label">
              {tx("style")}
              {tx("mobileOnly")}
            </span>
            <select
              className="input select-native"
              value={draft.style}
              onChange={(e) => change({ style: e.target.value as Draft["style"] })}
            >
              <option value="nudge">{tx("nudge")}</option>
              <option value="alarm">{tx("alarm")}</option>
            </select>
          </label>
        </div>
      )}
      <div className="account-form__actions">
        <GhostButton onClick={onCancel}>{tx("cancel")}</GhostButton>
        <PrimaryButton type="submit" disabled={!canSave} data-testid="category-save">
          {tx("save")}
        </PrimaryButton>
      </div>
    </form>
  );
}

export function CategoriesSection({ intent }: { intent?: string }) {
  const categories = useCategories();
  // "new" for the new-category form, a category id for its own, or none.
  const [editing, setEditing] = useState<string | null>(null);

  useEffect(() => {
    if (!intent || intent === lastIntent) return;
    lastIntent = intent;
    if (intent === "new" || readCategories().some((category) => category.id === intent)) setEditing(intent);
  }, [intent]);

  const saveNew = (draft: Draft) => {
    saveCategories([...readCategories(), makeCategory(draft)]);
    setEditing(null);
  };
  const saveEdit = (id: string, draft: Draft) => {
    updateCategory(id, draft);
    setEditing(null);
  };
  const addButton = (
    <GhostButton onClick={() => setEditing("new")} data-testid="category-add">
      {tx("addCategory")}
    </GhostButton>
  );

  return (
    <div className="settings-section" data-testid="settings-categories">
      {categories.length > 0 && editing === null && <div>{addButton}</div>}
      {categories.length === 0 && editing !== "new" && (
        <div className="settings-empty">
          <div className="settings-row__label">{tx("noCategories")}</div>
          <p className="settings-row__hint">{tx("groupTasksByCategory")}</p>
          {addButton}
        </div>
      )}
      <ul className="category-list" data-arrows="vertical">
        {categories.map((category) =>
          editing === category.id ? (
            <li key={category.id}>
              <CategoryForm initial={category} onCancel={() => setEditing(null)} onSave={(draft) => saveEdit(category.id, draft)} />
            </li>
          ) : (
            <li key={category.id} className="category-card" data-testid={`category-${category.id}`}>
              <span className={classNames("category-card__chip", `cat--${category.color}`)}>
                <CategoryIcon icon={category.icon} size={15} />
              </span>
              <span className="category-card__name">{category.name}</span>
              <GhostButton onClick={() => setEditing(category.id)} aria-label={`${tx("edit")} ${category.name}`}>
                {tx("edit")}
              </GhostButton>
              <button
                type="button"
                className="icon-button"
                aria-label={tx("deleteNamed", { name: category.name })}
                onClick={() => deleteCategory(category.id)}
              >
                <TrashIcon />
              </button>
            </li>
          ),
        )}
      </ul>
      {editing === "new" && <CategoryForm initial={NEW_DRAFT()} onCancel={() => setEditing(null)} onSave={saveNew} />}
    </div>
  );
}
