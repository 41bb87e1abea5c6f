// Category names as the reader's language has them: the built-in categories are
// stored under their English names and shown by key; the user's own as typed.
import { t } from "../../appearance/i18n";
import { builtInCategoryKey } from "../categories";

export function categoryName(name: string): string {
  const builtIn = builtInCategoryKey(name);
  return builtIn ? t(`finance:builtInCategory.${builtIn}` as never) : name;
}
