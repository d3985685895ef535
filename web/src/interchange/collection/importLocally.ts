// The collection importer: recognises the text, reads it, and reports what
// it made and what it left out. Loaded on first use, as its own chunk, and
// run in a worker where the page has one.
import { validationError } from "../../model/apiError";
import { isCurlCommand } from "../curl/parseCurl";
import { importHar, isHar } from "../har/importHar";
import { importInsomnia, insomniaFormat } from "../insomnia/importInsomnia";
import { importOpenApi } from "../openapi/importOpenApi";
import { countOperations, declaredVersion, isReadableVersion, versionLabel } from "../openapi/openApiShape";
import { resolveRefs } from "../openapi/resolveRefs";
import { fromSwagger2 } from "../openapi/swagger2";
import { isRecord, member, utf8ByteLength } from "../text";
import { importCurlCommand } from "./importCurlCommand";
import type { ImportOptions, ImportResult } from "../../model/importResult";
import { ImportRun } from "./importRun";
import { type Read, readPostmanDocument } from "./postmanDocument";
import { importResultOf } from "./importResultOf";
import { MAX_IMPORT_BYTES, Refusal } from "./limits";
import { parseDocument } from "./parseDocument";

async function readApiDescription(document: Record<string, unknown>, workspaceId: string, run: ImportRun) {
  const version = declaredVersion(document);
  if (version === null || !isReadableVersion(version)) throw validationError(Refusal.openApiVersion);
  const label = versionLabel(version, countOperations(member(document, "paths")));
  const resolved = await resolveRefs(document, version.kind === "openapi" && version.version.startsWith("3.1"));
  const shaped = version.kind === "swagger" ? fromSwagger2(resolved.document) : resolved.document;
  importOpenApi(shaped, resolved.remoteRefs, workspaceId, run);
  return label;
}

async function readDocument(
  document: unknown,
  workspaceId: string,
  run: ImportRun,
  options: ImportOptions,
): Promise<Read> {
  if (!isRecord(document)) throw validationError(Refusal.notRecognised);
  if (declaredVersion(document) !== null) {
    return { format: "openapi", label: await readApiDescription(document, workspaceId, run) };
  }
  if (isHar(document)) return { format: "har", label: importHar(document, workspaceId, run, options) };
  const insomnia = insomniaFormat(document);
  if (insomnia !== null) {
    if (insomnia !== 4) throw validationError(Refusal.insomniaVersion);
    return { format: "insomnia", label: importInsomnia(document, workspaceId, run) };
  }
  return readPostmanDocument(document, workspaceId, run);
}

/** Reads the text; a refusal rejects with an ApiError and creates nothing. */
export async function importLocally(
  workspaceId: string,
  text: string,
  dryRun: boolean,
  options: ImportOptions = {},
): Promise<ImportResult> {
  if (utf8ByteLength(text) > MAX_IMPORT_BYTES) throw validationError(Refusal.tooLarge);
  const trimmed = (text.startsWith("\uFEFF") ? text.slice(1) : text).trim();
  const run = new ImportRun();
  let read: Read;
  if (isCurlCommand(trimmed)) {
    const collection = importCurlCommand(trimmed, workspaceId, run);
    if (collection) run.addCollection(collection);
    read = { format: "curl", label: "cURL" };
  } else {
    read = await readDocument(parseDocument(trimmed), workspaceId, run, options);
  }
  return importResultOf(read, run, dryRun);
}
