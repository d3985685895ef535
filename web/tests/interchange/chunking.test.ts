// The importer is fetched on first use: nothing but its worker may import it statically.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { expect, test } from "vitest";

const source = fileURLToPath(new URL("../../src/", import.meta.url));

function files(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory()
      ? files(join(folder, entry.name))
      : /\.tsx?$/.test(entry.name)
        ? [join(folder, entry.name)]
        : [],
  );
}

const STATIC_IMPORT = /^\s*(?:import|export)\s+(?!type\b)[^;]*?from\s+["']([^"']*importLocally)["']/gm;

test("importLocally is reached only through its dynamic import", () => {
  const worker = join(source, "interchange/collection/importWorker.ts");
  const offenders = files(source)
    .filter((file) => file !== worker)
    .flatMap((file) =>
      [...readFileSync(file, "utf8").matchAll(STATIC_IMPORT)].map((match) => `${relative(source, file)}: ${match[1]}`),
    );
  expect(offenders).toEqual([]);
  const loader = readFileSync(join(source, "interchange/collection/loadImporter.ts"), "utf8");
  expect(loader).toContain('import("./importLocally")');
  expect(loader).toContain('new URL("./importWorker.ts", import.meta.url)');
});
