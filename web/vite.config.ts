import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vitest/config";

// JSX is compiled by esbuild directly; no React plugin is needed for a build
// that is embedded into the executable.
export default defineConfig({
  plugins: [tailwindcss()],
  esbuild: { jsx: "automatic" },
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: "es2022",
    chunkSizeWarningLimit: 1500,
    rollupOptions: {
      // The component libraries mark their modules "use client" for server
      // rendering, which a page bundle has no use for.
      onwarn(warning, warn) {
        if (warning.code === "MODULE_LEVEL_DIRECTIVE") return;
        warn(warning);
      },
    },
  },
  worker: { format: "es" },
  test: {
    include: ["tests/**/*.test.{ts,tsx}"],
    exclude: ["tests/e2e/**"],
    environment: "node",
    // Rendering the whole frame in jsdom takes seconds when the machine is busy; 5 s is too tight there.
    testTimeout: 15_000,
  },
});
