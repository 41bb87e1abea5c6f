// The terminals page's "Terminal layouts" menu: save the layout, load one, even out.
import { useRef, useState } from "react";
import { createPortal } from "react-dom";
import { t } from "../appearance/i18n";
import { useDismiss } from "../widgets/dismiss";
import { MoreIcon } from "../widgets/icons";
import { usePopoverPosition } from "../widgets/popover";

interface Props {
  canSave: boolean;
  canLoad: boolean;
  canEvenOut: boolean;
  onSave(): void;
  onLoad(): void;
  onEvenOut(): void;
}

export function LayoutsMenu({ canSave, canLoad, canEvenOut, onSave, onLoad, onEvenOut }: Props) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  useDismiss([button, menu], open, () => setOpen(false));
  // The header's actions scroll sideways in a narrow pane, so the menu floats above the page.
  const style = usePopoverPosition(open, button, menu, { width: 240, align: "right" });
  const item = (label: string, enabled: boolean, action: () => void) => (
    <button
      type="button"
      role="menuitem"
      className="context-menu__item"
      disabled={!enabled}
      onClick={() => {
        setOpen(false);
        action();
      }}
    >
      <span className="context-menu__label">{label}</span>
    </button>
  );
  return (
    <>
      <button
        ref={button}
        type="button"
        className="icon-button"
        aria-label={t("terminals:layouts.menu")}
        title={t("terminals:layouts.menu")}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
      >
        <MoreIcon size={16} />
      </button>
      {open &&
        createPortal(
          <div
            ref={menu}
            style={style}
            className="context-menu terminals-layouts__menu"
            role="menu"
            aria-label={t("terminals:layouts.menu")}
            data-arrows="vertical"
          >
            {item(t("terminals:layouts.save"), canSave, onSave)}
            {item(t("terminals:layouts.load"), canLoad, onLoad)}
            <div className="context-menu__separator" role="separator" />
            {item(t("terminals:layouts.evenOut"), canEvenOut, onEvenOut)}
          </div>,
          document.body,
        )}
    </>
  );
}
