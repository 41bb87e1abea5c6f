import { useEffect } from "react";
import { listen } from "../bridge/commands";
import { applyColourTheme, applyPalette, applyTheme } from "../appearance/theme";

/** Overlay windows follow the look chosen in the main window as it changes. */
export function useLookFromOtherWindows(options: { keepDark?: boolean } = {}): void {
  useEffect(() => {
    let active = true;
    const stops: (() => void)[] = [];
    const keep = (promise: Promise<() => void>) =>
      promise.then(
        (stop) => (active ? stops.push(stop) : stop()),
        () => {},
      );
    if (!options.keepDark) keep(listen<string>("zintra://theme-changed", (theme) => applyTheme(theme === "dark" ? "dark" : "light")));
    keep(listen<string>("zintra://palette-changed", (id) => applyPalette(String(id))));
    keep(listen<string>("zintra://theme-palette-changed", (id) => applyColourTheme(String(id))));
    return () => {
      active = false;
      stops.forEach((stop) => stop());
    };
  }, [options.keepDark]);
}
