// Formulas are drawn by KaTeX with its trust switched off, so a formula can
// never carry links, classes or styles of its own; failures show as text.
import katex from "katex";
import "katex/dist/katex.min.css";

/** Draws the formula into the element; returns false when it does not parse. */
export function renderFormula(element: HTMLElement, latex: string, display: boolean): boolean {
  element.textContent = "";
  if (latex.trim() === "") {
    element.textContent = "∑";
    return true;
  }
  try {
    katex.render(latex, element, { displayMode: display, throwOnError: true, trust: false, output: "htmlAndMathml" });
    return true;
  } catch {
    element.textContent = `⚠ ${latex}`;
    return false;
  }
}

/** The parse error of a formula, or null when it renders. */
export function formulaError(latex: string, display: boolean): string | null {
  try {
    katex.renderToString(latex, { displayMode: display, throwOnError: true, trust: false });
    return null;
  } catch (error) {
    const message = error instanceof Error ? error.message.trim() : "";
    return message || "Invalid LaTeX";
  }
}
