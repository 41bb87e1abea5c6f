// Which images of parsed Markdown belong to a line of text rather than standing as a block.

/** Whether an image is part of a line: inside a link, or sharing its paragraph, heading or cell with anything else. */
export function amidText(image: Element): boolean {
  if (image.closest("a")) return true;
  const line = image.closest("p, h1, h2, h3, h4, h5, h6, td, th");
  return !!line && ((line.textContent ?? "").trim() !== "" || line.querySelectorAll("img").length > 1);
}
