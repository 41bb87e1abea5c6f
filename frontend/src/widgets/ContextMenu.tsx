// The app's own context menu: the browser's is suppressed everywhere, and an
// element that offers items opens this one at the pointer.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type MouseEvent as ReactMouseEvent,
  type ReactNode,
} from "react";
import { flushSync } from "react-dom";
import { t } from "../appearance/i18n";
import { classNames } from "./classNames";
import { useEscape } from "./escape";
import { useFocusReturn } from "./focusReturn";

export type ContextMenuItem =
  | {
      id: string;
      label: string;
      icon?: ReactNode;
      shortcut?: string;
      danger?: boolean;
      disabled?: boolean;
      onSelect: () => void;
      type?: undefined;
    }
  | { id: string; type: "separator" };

export interface ContextMenuTarget {
  getContextMenuItems(): ContextMenuItem[];
  contextMenuTitle?: string;
  contextMenuSubtitle?: string;
}

interface OpenMenu {
  x: number;
  y: number;
  items: ContextMenuItem[];
  title?: string;
  subtitle?: string;
}

interface Controller {
  openAt(event: { clientX: number; clientY: number; preventDefault(): void; stopPropagation(): void }, target: ContextMenuTarget): boolean;
  close(): void;
}

const ControllerContext = createContext<Controller | null>(null);

const EDGE = 8;

/** Pulls a menu back so it stays 8 pixels inside the window. */
export function clampMenu(x: number, y: number, size: { width: number; height: number }, win: { width: number; height: number }) {
  return {
    left: Math.max(EDGE, Math.min(x, win.width - EDGE - size.width)),
    top: Math.max(EDGE, Math.min(y, win.height - EDGE - size.height)),
  };
}

function Menu({ menu, onClose }: { menu: OpenMenu; onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState({ left: menu.x, top: menu.y });
  useEscape(true, onClose);
  useFocusReturn(ref);
  useLayoutEffect(() => {
    const box = ref.current?.getBoundingClientRect();
    if (box) setPosition(clampMenu(menu.x, menu.y, box, { width: window.innerWidth, height: window.innerHeight }));
  }, [menu]);
  useEffect(() => {
    const onPress = (event: Event) => {
      if (!ref.current?.contains(event.target as Node)) onClose();
    };
    document.addEventListener("mousedown", onPress);
    window.addEventListener("scroll", onClose, true);
    window.addEventListener("resize", onClose);
    return () => {
      document.removeEventListener("mousedown", onPress);
      window.removeEventListener("scroll", onClose, true);
      window.removeEventListener("resize", onClose);
    };
  }, [onClose]);
  return (
    <div
      ref={ref}
      className="context-menu"
      role="menu"
      aria-label={menu.title ?? t("common:primitives.contextMenu")}
      style={position}
      data-arrows="vertical"
    >
      {menu.title && (
        <div className="context-menu__head">
          <div className="context-menu__title">{menu.title}</div>
          {menu.subtitle && <div className="context-menu__subtitle">{menu.subtitle}</div>}
        </div>
      )}
      {menu.items.map((item) =>
        item.type === "separator" ? (
          <div key={item.id} className="context-menu__separator" role="separator" />
        ) : (
          <button
            key={item.id}
            type="button"
            role="menuitem"
            disabled={item.disabled}
            className={classNames("context-menu__item", item.danger && "is-danger")}
            onClick={() => {
              // Closed first and at once, so the focus is back on what opened the menu
              // before an item opens a dialog, which will give the focus back there.
              flushSync(onClose);
              item.onSelect();
            }}
          >
            {item.icon && <span className="context-menu__icon">{item.icon}</span>}
            <span className="context-menu__label">{item.label}</span>
            {item.shortcut && <span className="context-menu__shortcut">{item.shortcut}</span>}
          </button>
        ),
      )}
    </div>
  );
}

export function ContextMenuProvider({ children }: { children: ReactNode }) {
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const menuOpen = useRef(false);
  menuOpen.current = menu !== null;
  const close = useCallback(() => setMenu(null), []);

  useEffect(() => {
    const suppress = (event: MouseEvent) => {
      event.preventDefault();
      const inside = event.target instanceof Element && event.target.closest(".context-menu");
      if (menuOpen.current && !inside) setMenu(null);
    };
    document.addEventListener("contextmenu", suppress);
    return () => document.removeEventListener("contextmenu", suppress);
  }, []);

  const controller = useMemo<Controller>(
    () => ({
      openAt(event, target) {
        const items = target.getContextMenuItems();
        if (items.length === 0) return false;
        event.preventDefault();
        event.stopPropagation();
        setMenu({ x: event.clientX, y: event.clientY, items, title: target.contextMenuTitle, subtitle: target.contextMenuSubtitle });
        return true;
      },
      close,
    }),
    [close],
  );

  return (
    <ControllerContext.Provider value={controller}>
      {children}
      {menu && <Menu menu={menu} onClose={close} />}
    </ControllerContext.Provider>
  );
}

export function useContextMenuController(): Controller {
  const controller = useContext(ControllerContext);
  if (!controller) throw new Error("useContextMenuController must be used inside ContextMenuProvider");
  return controller;
}

export function useContextMenu(target: ContextMenuTarget, disabled = false) {
  const controller = useContext(ControllerContext);
  if (!controller) throw new Error("useContextMenu must be used inside ContextMenuProvider");
  const onContextMenu = useCallback(
    (event: ReactMouseEvent) => {
      if (disabled) return;
      controller.openAt(event, target);
    },
    [controller, target, disabled],
  );
  return { onContextMenu };
}
