// The self-hosted typefaces: copied from their npm packages into the build
// under /fonts/, and declared to the page by the stylesheet module
// "virtual:font-faces.css", one face for each subset of each style.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Plugin } from "vite";

const require = createRequire(import.meta.url);

export const FONT_FILES: Record<string, string> = {
  "hanken-grotesk-latin.woff2": "@fontsource-variable/hanken-grotesk/files/hanken-grotesk-latin-wght-normal.woff2",
  "hanken-grotesk-latin-ext.woff2": "@fontsource-variable/hanken-grotesk/files/hanken-grotesk-latin-ext-wght-normal.woff2",
  "hanken-grotesk-italic-latin.woff2": "@fontsource-variable/hanken-grotesk/files/hanken-grotesk-latin-wght-italic.woff2",
  "hanken-grotesk-italic-latin-ext.woff2": "@fontsource-variable/hanken-grotesk/files/hanken-grotesk-latin-ext-wght-italic.woff2",
  "sora-latin.woff2": "@fontsource-variable/sora/files/sora-latin-wght-normal.woff2",
  "sora-latin-ext.woff2": "@fontsource-variable/sora/files/sora-latin-ext-wght-normal.woff2",
};

const readFont = (name: string) => readFileSync(require.resolve(FONT_FILES[name]));

/** Each file holds one subset; a face is fetched only once the page shows a character of its range. */
const SUBSETS = {
  latin:
    "U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+0304, U+0308, U+0329, U+2000-206F, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD",
  "latin-ext":
    "U+0100-02BA, U+02BD-02C5, U+02C7-02CC, U+02CE-02D7, U+02DD-02FF, U+0304, U+0308, U+0329, U+1D00-1DBF, U+1E00-1E9F, U+1EF2-1EFF, U+2020, U+20A0-20AB, U+20AD-20C0, U+2113, U+2C60-2C7F, U+A720-A7FF",
};

type Face = { family: string; style: "normal" | "italic"; weight: string; files: string };

const FACES: Face[] = [
  { family: "Hanken Grotesk", style: "normal", weight: "100 900", files: "hanken-grotesk" },
  { family: "Hanken Grotesk", style: "italic", weight: "100 900", files: "hanken-grotesk-italic" },
  { family: "Sora", style: "normal", weight: "100 800", files: "sora" },
  // Sora has no italic: italic display text borrows Hanken Grotesk's italic.
  { family: "Sora", style: "italic", weight: "100 900", files: "hanken-grotesk-italic" },
];

function fontFaceRules(): string {
  return FACES.flatMap((face) =>
    Object.entries(SUBSETS).map(
      ([subset, range]) =>
        `@font-face { font-family: "${face.family}"; font-style: ${face.style}; font-weight: ${face.weight}; font-display: swap; ` +
        `src: url("/fonts/${face.files}-${subset}.woff2") format("woff2"); unicode-range: ${range}; }`,
    ),
  ).join("\n");
}

const FACES_MODULE = "virtual:font-faces.css";

export function selfHostedFonts(): Plugin {
  return {
    name: "zintra-self-hosted-fonts",
    resolveId: (id) => (id === FACES_MODULE ? `\0${FACES_MODULE}` : undefined),
    load: (id) => (id === `\0${FACES_MODULE}` ? fontFaceRules() : undefined),
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const name = req.url?.startsWith("/fonts/") ? req.url.slice("/fonts/".length) : "";
        if (!FONT_FILES[name]) return next();
        res.setHeader("Content-Type", "font/woff2");
        res.end(readFont(name));
      });
    },
    generateBundle() {
      for (const name of Object.keys(FONT_FILES)) {
        this.emitFile({ type: "asset", fileName: `fonts/${name}`, source: readFont(name) });
      }
    },
  };
}
