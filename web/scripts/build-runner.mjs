// Builds the collection runner that the core embeds: src/run/main.ts with the
// send flow, the importer and the reporters it uses, as one script for the
// core's JavaScript engine.
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "esbuild";
import { writeIfChanged } from "./write-if-changed.mjs";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const out = resolve(process.argv[2] ?? `${web}/dist-script/runner.js`);

const result = await build({
  entryPoints: [`${web}/src/run/main.ts`],
  bundle: true,
  write: false,
  platform: "browser",
  target: "es2022",
  format: "iife",
  minify: true,
  logLevel: "warning",
  define: { global: "globalThis", "process.env.NODE_ENV": '"production"' },
  // The URL parser's host-name table and legacy encodings, which the runner never needs, give way to small stand-ins.
  alias: {
    tr46: `${web}/src/run/platform/idna.cjs`,
    "@exodus/bytes/whatwg.js": `${web}/src/run/platform/percentEncoding.cjs`,
    "@exodus/bytes/encoding.js": `${web}/src/run/platform/nothing.cjs`,
  },
});

const text = result.outputFiles[0].text;
await writeIfChanged(out, text);
