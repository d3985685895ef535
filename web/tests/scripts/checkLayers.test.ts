import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, describe, expect, test } from "vitest";

const web = join(dirname(fileURLToPath(import.meta.url)), "../..");
const script = join(web, "scripts/check-layers.mjs");
const scratch = mkdtempSync(join(tmpdir(), "zembra-layers-"));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

function check(root: string) {
  const run = spawnSync(process.execPath, [script, root], { encoding: "utf8" });
  return { status: run.status, lines: run.stderr.split("\n").filter((line) => line.startsWith(root)) };
}

function treeOf(name: string, files: Record<string, string>): string {
  const root = join(scratch, name);
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  }
  return root;
}

describe("the layer check", () => {
  test("passes on the interface as it stands", () => {
    expect(check(join(web, "src"))).toEqual({ status: 0, lines: [] });
  });

  // Each tree holds one import; the check names the file and line of every one against the order.
  test.each([
    ["downward and sideways imports pass", { "views/a.ts": 'import { x } from "../model/x";\nimport "./b";' }, []],
    ["the entry may import any layer", { "main.tsx": 'import { App } from "./views/App";' }, []],
    [
      "a lower layer importing a higher one fails",
      { "workbench/store.ts": '\nimport { useStore } from "../views/StoreProvider";' },
      ["workbench/store.ts:2: workbench may not import from views (../views/StoreProvider)"],
    ],
    [
      "type-only, re-exported and dynamic imports count too",
      {
        "model/a.ts": 'import type { T } from "../native/methods";',
        "native/b.ts": 'export { A } from "../ui/a";',
        "interchange/c.ts": 'const m = await import("../account/m");',
      },
      [
        "interchange/c.ts:1: interchange may not import from account (../account/m)",
        "model/a.ts:1: model may not import from native (../native/methods)",
        "native/b.ts:1: native may not import from ui (../ui/a)",
      ],
    ],
    [
      "a folder index counts as its layer",
      { "model/a.ts": 'import { callNative } from "../native";' },
      ["model/a.ts:1: model may not import from native (../native)"],
    ],
    [
      "a folder outside every layer is named",
      { "scratch/a.ts": "export const a = 1;" },
      ["scratch/a.ts:1: scratch/ is in no layer (add it to LAYERS in scripts/check-layers.mjs)"],
    ],
  ])("%s", (name, files, expected) => {
    const root = treeOf(name.replace(/\W+/g, "-"), files);
    const result = check(root);
    expect(result.lines).toEqual(expected.map((line) => `${root}/${line}`));
    expect(result.status).toBe(expected.length === 0 ? 0 : 1);
  });
});
