// Fails when a module of the interface imports from a layer above its own.
// The layers, lowest first: a module may import from its own layer and from
// those below it, never from one above. The entry files at the top of src/
// stand above every layer.
//
//   node scripts/check-layers.mjs [folder]    (default: src)
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, normalize, relative, sep } from "node:path";

// script/ is the runtime of the script helper, bundled on its own: above the
// model and workbench rules it reuses, below every part of the page.
export const LAYERS = ["model", "native", "workbench", "script", "interchange", "run", "ui", "account", "views"];
const ENTRY = LAYERS.length;

const SOURCE = /\.(ts|tsx|mts|js|mjs)$/;
const IMPORTS = [
  /\bfrom\s*["'](\.[^"']*)["']/g,
  /\bimport\s*\(\s*["'](\.[^"']*)["']\s*\)/g,
  /^\s*import\s*["'](\.[^"']*)["']/gm,
];

/** The layer's rank of a path relative to the root, or null for a folder no layer names. */
function rankOf(path) {
  const parts = path.split(sep);
  const rank = LAYERS.indexOf(parts[0]);
  if (rank >= 0) return rank;
  return parts.length === 1 ? ENTRY : null;
}

function sourcesUnder(root, folder = root) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourcesUnder(root, path);
    return SOURCE.test(entry.name) ? [relative(root, path)] : [];
  });
}

function lineAt(text, index) {
  return text.slice(0, index).split("\n").length;
}

/** Every import under root that runs against the layer order, as "file:line: reason". */
export function layerViolations(root) {
  const found = [];
  for (const file of sourcesUnder(root)) {
    const rank = rankOf(file);
    if (rank === null) {
      found.push(`${file}:1: ${file.split(sep)[0]}/ is in no layer (add it to LAYERS in scripts/check-layers.mjs)`);
      continue;
    }
    const text = readFileSync(join(root, file), "utf8");
    for (const pattern of IMPORTS) {
      for (const match of text.matchAll(pattern)) {
        const target = normalize(join(dirname(file), match[1].replace(/\?.*$/, "")));
        if (target.startsWith("..")) continue;
        const targetRank = rankOf(target);
        if (targetRank === null || targetRank <= rank) continue;
        const from = rank === ENTRY ? "the entry" : LAYERS[rank];
        const to = targetRank === ENTRY ? "the entry" : LAYERS[targetRank];
        found.push(`${file}:${lineAt(text, match.index)}: ${from} may not import from ${to} (${match[1]})`);
      }
    }
  }
  return found.sort();
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const root = process.argv[2] ?? "src";
  const violations = layerViolations(root);
  for (const violation of violations) console.error(`${root}/${violation}`);
  if (violations.length > 0) {
    console.error(`Imports run from a lower layer to a higher one. The order, lowest first: ${LAYERS.join(", ")}.`);
    process.exit(1);
  }
}
