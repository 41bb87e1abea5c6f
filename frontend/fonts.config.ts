// The self-hosted typefaces: copied from their npm packages into the build
// under /fonts/ with the names the stylesheet asks for.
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

export function selfHostedFonts(): Plugin {
  return {
    name: "zintra-self-hosted-fonts",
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
