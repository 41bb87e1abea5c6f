import { t } from "../appearance/i18n";
import { Icon } from "../widgets/icons";

export default function BlankPane() {
  return (
    <div className="blank-pane" data-testid="page-blank">
      <Icon name="blank" size={28} />
      <div className="blank-pane__title">{t("common:blankpane.dragAPageHere")}</div>
      <div className="blank-pane__body">{t("common:blankpane.fromTheSidebarOrByPulling")}</div>
    </div>
  );
}
