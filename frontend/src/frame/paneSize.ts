import { createContext, useContext } from "react";

export type SizeClass = "xs" | "sm" | "md" | "lg";

export interface PaneSize {
  sizeClass: SizeClass;
  width: number | null;
  /** True while the page's tab is active and its group is shown. */
  visible: boolean;
}

export function sizeClassOf(width: number | null): SizeClass {
  if (width === null || width >= 940) return "lg";
  if (width >= 680) return "md";
  if (width >= 440) return "sm";
  return "xs";
}

export const GUTTER_REM: Record<SizeClass, number> = { xs: 1, sm: 1.5, md: 2.5, lg: 3 };

const ORDER: SizeClass[] = ["xs", "sm", "md", "lg"];
export const atLeast = (size: SizeClass, wanted: SizeClass) => ORDER.indexOf(size) >= ORDER.indexOf(wanted);

export const PaneSizeContext = createContext<PaneSize>({ sizeClass: "lg", width: null, visible: true });
export const usePaneSize = () => useContext(PaneSizeContext);
