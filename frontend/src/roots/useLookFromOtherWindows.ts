import { useEffect } from "react";
import { subscribeCrossWindow } from "../bridge/subscription";
import { applyColourTheme, applyPalette, applyTheme } from "../appearance/theme";

/** Overlay windows follow the look chosen in the main window as it changes. */
export function useLookFromOtherWindows(options: { keepDark?: boolean } = {}): void {
  useEffect(() => {
    const stops = [
      subscribeCrossWindow("zintra://palette-changed", (id) => applyPalette(String(id))),
      subscribeCrossWindow("zintra://theme-palette-changed", (id) => applyColourTheme(String(id))),
    ];
    if (!options.keepDark) {
      stops.push(subscribeCrossWindow("zintra://theme-changed", (theme) => applyTheme(theme === "dark" ? "dark" : "light")));
    }
    return () => stops.forEach((stop) => stop());
  }, [options.keepDark]);
}
