// Builds the script runtime that the script helper embeds: the pm API
// (src/script) as one script, with the libraries scripts may require carried in
// it as source text. The engine compiles a library only when a script first
// needs it, which keeps the helper's start to a few milliseconds.
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "esbuild";
import { writeIfChanged } from "./write-if-changed.mjs";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const out = resolve(process.argv[2] ?? `${web}/dist-script/runtime.js`);

// Name in require() -> the package entry that is bundled for it.
const libraries = {
  ajv: "ajv",
  chai: "chai",
  // The slim entry parses with htmlparser2 and leaves out the network fetching of the full one.
  cheerio: "cheerio/slim",
  "crypto-js": "crypto-js",
  lodash: "lodash",
  moment: "moment",
  tv4: "tv4",
  uuid: "uuid",
  xml2js: "xml2js",
  // Not for scripts: the runtime locates syntax errors with it.
  acorn: "acorn",
};

const common = {
  bundle: true,
  write: false,
  platform: "browser",
  target: "es2022",
  minify: true,
  logLevel: "warning",
  define: { global: "globalThis", "process.env.NODE_ENV": '"production"' },
};

async function librarySource(entry) {
  const result = await build({
    ...common,
    stdin: { contents: `module.exports = require(${JSON.stringify(entry)});`, resolveDir: web, loader: "js" },
    format: "iife",
    globalName: "library",
    // xml2js takes setImmediate from Node's timers; the runtime's own timers serve.
    alias: { timers: `${web}/src/script/platform/timersModule.cjs` },
  });
  return result.outputFiles[0].text;
}

const sources = {};
for (const [name, entry] of Object.entries(libraries)) sources[name] = await librarySource(entry);

const runtime = await build({
  ...common,
  entryPoints: [`${web}/src/script/main.ts`],
  format: "iife",
  plugins: [
    {
      name: "script-libraries",
      setup(builder) {
        builder.onResolve({ filter: /^virtual:script-libraries$/ }, () => ({ path: "libraries", namespace: "script" }));
        builder.onLoad({ filter: /.*/, namespace: "script" }, () => ({
          contents: `export default ${JSON.stringify(sources)};`,
          loader: "js",
        }));
      },
    },
  ],
});

const text = runtime.outputFiles[0].text;
await writeIfChanged(out, text);
