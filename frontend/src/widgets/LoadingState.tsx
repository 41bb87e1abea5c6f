import { t } from "../appearance/i18n";

export function LoadingState({ label }: { label?: string }) {
  return <div className="loading-state">{label ?? t("common:primitives.loading")}</div>;
}
