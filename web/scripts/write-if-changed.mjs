// Writes a built script to `out` only when its text changed, so that what
// embeds it is not rebuilt for nothing; the write is a rename, never half a file.
import { mkdir, readFile, rename, writeFile } from "node:fs/promises";
import { dirname } from "node:path";

export async function writeIfChanged(out, text) {
  await mkdir(dirname(out), { recursive: true });
  const previous = await readFile(out, "utf8").catch(() => null);
  if (previous === text) return;
  await writeFile(`${out}.tmp`, text);
  await rename(`${out}.tmp`, out);
}
