import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { selfHostedFonts } from "./fonts.config.ts";

export default defineConfig({
  plugins: [react(), selfHostedFonts()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: {
      // Fonts are served from /fonts/ as they are, not bundled.
      external: [/^\/fonts\//],
      output: {
        // Characters past ASCII are written as escapes. WebKit keeps an ASCII script as the bytes it
        // received; one with any other character is decoded into a second copy at two bytes a character.
        charset: "ascii",
        // Each translation module keeps the name of its file, as the other modules do.
        chunkFileNames(chunk) {
          return chunk.facadeModuleId && /[\\/]locales[\\/]\w+[\\/]index\.ts$/.test(chunk.facadeModuleId)
            ? "assets/index-[hash].js"
            : "assets/[name]-[hash].js";
        },
        manualChunks(id) {
          if (/node_modules\/(react|react-dom|scheduler)\//.test(id)) return "react-vendor";
          return undefined;
        },
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["tests/**/*.test.ts", "tests/**/*.test.tsx"],
    // The suite runs beside native builds on shared machines; a sweep that takes a second alone can take
    // ten there, so only a hang should trip the limit.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
