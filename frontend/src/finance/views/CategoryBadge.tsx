// A finance category's icon badge, drawn in the category's colour.
import { categoryColor, categoryIcon } from "../categories";
import type { Budget } from "../financeDoc";
import { CategoryIcon } from "../../widgets/icons";

export function CategoryBadge({ looks, name, size = 13 }: { looks: readonly Budget[]; name: string; size?: number }) {
  return (
    <span className={`finance-badge fc--${categoryColor(looks, name)}`} aria-hidden>
      <CategoryIcon icon={categoryIcon(looks, name)} size={size} />
    </span>
  );
}
