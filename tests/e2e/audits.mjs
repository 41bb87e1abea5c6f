// Checks that run inside the real window over what it shows: which controls the
// keyboard reaches of those a pointer can, the contrast of every text against what
// is painted behind it, and the computed look of a part of the window.

/**
 * Walks the window from the keys alone: from nothing focused, then from every
 * element reached, Tab, Shift+Tab, F6, Shift+F6, the arrows, Home and End, each
 * sent as the key the page's handlers get. Answers the controls a pointer can hit
 * (in the viewport, not covered, not disabled) that no key reached. Controls marked
 * `data-arrows-skip` have a key of their own and text inside an editor is text, so
 * neither counts; the options of a combobox are reached as its active option, which
 * the arrows move while the focus stays in the field.
 */
const WALK = String.raw`
return (async () => {
const KEYS = [["Tab", false], ["Tab", true], ["F6", false], ["F6", true], ["ArrowDown", false], ["ArrowUp", false],
  ["ArrowRight", false], ["ArrowLeft", false], ["Home", false], ["End", false]];
const CONTROLS = 'button, a[href], input:not([type="hidden"]), select, textarea, [role="button"], [role="tab"], [role="option"], ' +
  '[role="menuitem"], [role="radio"], [role="checkbox"], [role="switch"], [role="slider"], [contenteditable="true"], [tabindex]:not([tabindex="-1"])';
const press = (target, key, shiftKey) =>
  target.dispatchEvent(new KeyboardEvent("keydown", { key, shiftKey, bubbles: true, cancelable: true }));
function pointerCanHit(element) {
  if (element.closest('[aria-hidden="true"], [inert], [data-arrows-skip]:not([role="option"])')) return false;
  if (element.parentElement?.closest('[contenteditable="true"], .xterm')) return false;
  if (element.matches(":disabled")) return false;
  const box = element.getBoundingClientRect();
  if (box.width < 2 || box.height < 2) return false;
  if (box.bottom <= 0 || box.right <= 0 || box.top >= innerHeight || box.left >= innerWidth) return false;
  const style = getComputedStyle(element);
  if (style.visibility === "hidden" || style.pointerEvents === "none") return false;
  const x = Math.min(Math.max(box.left + box.width / 2, 1), innerWidth - 2);
  const y = Math.min(Math.max(box.top + box.height / 2, 1), innerHeight - 2);
  const hit = document.elementFromPoint(x, y);
  return !!hit && (hit === element || element.contains(hit) || (hit.control ?? null) === element);
}
const describe = (element) => {
  const name = element.dataset.testid ?? element.getAttribute("aria-label") ?? element.textContent.trim().slice(0, 40);
  return element.tagName.toLowerCase() + (element.className && typeof element.className === "string" ? "." + element.className.trim().split(/\s+/).join(".") : "") + ' "' + name + '"';
};
const wanted = [...document.querySelectorAll(CONTROLS)].filter(pointerCanHit);
let seen = null;
const atBody = (event) => (seen = event.defaultPrevented);
document.body.addEventListener("keydown", atBody);
const reached = new Set();
const queue = [];
const take = () => {
  const now = document.activeElement;
  if (now && now !== document.body && !reached.has(now)) {
    reached.add(now);
    queue.push(now);
  }
};
const start = document.activeElement;
for (const [key, shift] of [["F6", false], ["Tab", false], ["F6", true]]) {
  document.activeElement?.blur();
  press(document.body, key, shift);
  take();
}
const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const activeOption = (field) => document.getElementById(field.getAttribute("aria-activedescendant") ?? "");
/** Walks a combobox's options with the arrows until they go no further, each one the active option in turn. */
async function walkOptions(field) {
  field.focus();
  for (let option = activeOption(field); option && !reached.has(option); option = activeOption(field)) {
    reached.add(option);
    press(field, "ArrowDown", false);
    await frame();
  }
}
let steps = 0;
while (queue.length > 0 && steps < 20000) {
  const element = queue.shift();
  if (element.getAttribute("role") === "combobox") await walkOptions(element);
  for (const [key, shift] of KEYS) {
    if (!element.isConnected) break;
    element.focus();
    if (document.activeElement !== element) break;
    seen = null;
    press(element, key, shift);
    steps += 1;
    // A widget that took the key itself (it never reached the body, or arrived there cancelled)
    // may move the focus a frame later; the window's own keys move it at once.
    const byWidget = seen === null || seen;
    if (byWidget && document.activeElement === element) await frame();
    take();
  }
}
document.body.removeEventListener("keydown", atBody);
start?.focus?.();
const isReached = (element) => reached.has(element) || [...reached].some((other) => other.contains(element) && other.matches(CONTROLS));
return { wanted: wanted.length, reached: reached.size,
  missing: wanted.filter((element) => element.isConnected && !isReached(element)).map(describe) };
})();
`;

/** The controls a pointer can hit that the keyboard never reaches, described; with the counts. */
export function unreachedControls(session) {
  return session.execute(WALK);
}

/**
 * Every text node's colour against the colours painted behind it (each layer's
 * alpha and the opacity on the way down blended in), under 4.5:1, or 3:1 for
 * large text. Text over an image or gradient, disabled text and hidden text are
 * left out: their background is not a colour, and inactive controls need not be
 * read. Answers one line per failing colour pair.
 */
const CONTRAST = String.raw`
const root = document.querySelector(arguments[0]) ?? document.body;
function rgba(text) {
  const numbers = text.match(/[\d.]+/g)?.map(Number) ?? [0, 0, 0, 0];
  if (text.startsWith("color(")) return [numbers[0] * 255, numbers[1] * 255, numbers[2] * 255, numbers[3] ?? 1];
  return [numbers[0], numbers[1], numbers[2], numbers.length > 3 ? numbers[3] : 1];
}
const over = (top, bottom) => {
  const a = top[3];
  return [0, 1, 2].map((i) => top[i] * a + bottom[i] * (1 - a)).concat(1);
};
function behind(element) {
  const layers = [];
  for (let node = element; node; node = node.parentElement) {
    const style = getComputedStyle(node);
    if (style.backgroundImage !== "none") return null;
    const colour = rgba(style.backgroundColor);
    if (colour[3] > 0) layers.push(colour);
    if (colour[3] >= 1) break;
  }
  let result = [255, 255, 255, 1];
  for (const layer of layers.reverse()) result = over(layer, result);
  return result;
}
function opacityOf(element) {
  let value = 1;
  for (let node = element; node; node = node.parentElement) value *= Number(getComputedStyle(node).opacity);
  return value;
}
const luminance = (c) => {
  const [r, g, b] = c.slice(0, 3).map((v) => {
    const s = v / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};
const ratio = (a, b) => {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
};
const failures = new Map();
const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  const text = node.textContent.trim();
  if (!text) continue;
  const element = node.parentElement;
  if (!element || element.closest('[aria-hidden="true"], :disabled, [aria-disabled="true"], .xterm, svg, option, script, style')) continue;
  const range = document.createRange();
  range.selectNodeContents(node);
  if (range.getClientRects().length === 0) continue;
  const style = getComputedStyle(element);
  if (style.visibility === "hidden") continue;
  const back = behind(element);
  if (!back) continue;
  const colour = rgba(style.color);
  const alpha = colour[3] * opacityOf(element);
  if (alpha < 0.05) continue;
  const shown = over([colour[0], colour[1], colour[2], alpha], back);
  const size = parseFloat(style.fontSize);
  const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
  const value = ratio(shown, back);
  if (value >= (large ? 3 : 4.5)) continue;
  const where = element.tagName.toLowerCase() + (typeof element.className === "string" && element.className ? "." + element.className.trim().split(/\s+/).join(".") : "");
  const key = where + " " + style.color + " on " + back.map(Math.round).join(",");
  if (!failures.has(key)) failures.set(key, key + " = " + value.toFixed(2) + ' "' + text.slice(0, 30) + '"');
}
return [...failures.values()];
`;

export function lowContrastTexts(session, rootSelector = "body") {
  return session.execute(CONTRAST, [rootSelector]);
}

const LOOK_PROPERTIES = [
  "color",
  "background-color",
  "font-size",
  "font-weight",
  "font-family",
  "line-height",
  "letter-spacing",
  "text-transform",
  "border-radius",
  "border-top-width",
  "border-top-color",
  "padding-top",
  "padding-left",
  "margin-top",
  "margin-left",
  "display",
  "opacity",
  "filter",
];

/**
 * The computed look of every element under the selector, keyed by its path of
 * tag names and classes, so that two readings of the same part compare property
 * by property. The focus is taken away first: a focus ring is not a change of look.
 */
const LOOK = String.raw`
const root = document.querySelector(arguments[0]);
if (!root) return null;
document.activeElement?.blur?.();
const properties = arguments[1];
const look = {};
const pathOf = (element) => {
  const parts = [];
  for (let node = element; node && node !== root; node = node.parentElement) {
    const index = node.parentElement ? [...node.parentElement.children].indexOf(node) : 0;
    // A control's state is part of what it is: a button that became enabled is not restyled.
    const state = node.matches(":disabled") ? "[disabled]" : "";
    parts.push(node.tagName.toLowerCase() + (typeof node.className === "string" ? "." + node.className.trim().split(/\s+/).join(".") : "") + state + ":" + index);
  }
  return parts.reverse().join(">");
};
for (const element of [root, ...root.querySelectorAll("*")].slice(0, 4000)) {
  if (element.closest("svg, .xterm")) continue;
  const style = getComputedStyle(element);
  look[pathOf(element)] = properties.map((property) => property + ":" + style.getPropertyValue(property)).join(";");
}
return look;
`;

export function lookOf(session, selector) {
  return session.execute(LOOK, [selector, LOOK_PROPERTIES]);
}

/** The properties that differ between two readings of the same part, for the elements in both. */
export function lookChanges(before, after) {
  const changes = [];
  for (const [path, was] of Object.entries(before ?? {})) {
    const now = after?.[path];
    if (now === undefined || now === was) continue;
    const nowParts = now.split(";");
    const differing = was
      .split(";")
      .map((part, index) => (part === nowParts[index] ? null : `${part} → ${nowParts[index]}`))
      .filter(Boolean);
    changes.push(`${path.split(">").slice(-2).join(">")}: ${differing.join(", ")}`);
  }
  return changes;
}

/** Whether the focused element shows that it has the focus: a ring, an outline or a shadow. */
export function focusShown(session) {
  return session.execute(String.raw`
    const element = document.activeElement;
    if (!element || element === document.body) return "nothing focused";
    const style = getComputedStyle(element);
    const ring = (style.outlineStyle !== "none" && parseFloat(style.outlineWidth) > 0) || style.boxShadow !== "none";
    return element.matches(":focus-visible") && ring ? true : (element.dataset.testid ?? element.getAttribute("aria-label") ?? element.textContent.trim().slice(0, 30)) + " shows no focus";
  `);
}
