// How keys are written for the person at this computer.

/** The key that shortcuts combine with: Command on a Mac, Control everywhere else. */
export function primaryModifierKey(platform: string = navigator.platform): string {
  return /^Mac/i.test(platform) ? "⌘" : "Ctrl";
}
