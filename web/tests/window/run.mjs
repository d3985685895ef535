// Loads every *.window.mjs suite in this folder, then runs them.
import { readdirSync } from "node:fs";
import { dirname } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { run } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
for (const file of readdirSync(here)
  .filter((name) => name.endsWith(".window.mjs"))
  .sort()) {
  await import(pathToFileURL(`${here}/${file}`).href);
}
await run();
