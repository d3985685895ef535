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
import { isRecord, member, readText, utf8ByteLength } from "../text";
import { importCurlCommand } from "./importCurlCommand";
import type { ImportFormat, ImportOptions, ImportResult } from "../../model/importResult";
import { ImportRun } from "./importRun";
import { importPostman } from "./importPostman";
import { MAX_IMPORT_BYTES, Refusal } from "./limits";
import { parseDocument } from "./parseDocument";
import { fromPostmanV1, isPostmanV1 } from "./postmanV1";

interface Read {
  format: ImportFormat;
  label: string;
}

async function readApiDescription(document: Record<string, unknown>, workspaceId: string, run: ImportRun) {
  const version = declaredVersion(document);
  if (version === null || !isReadableVersion(version)) throw validationError(Refusal.openApiVersion);
  const label = versionLabel(version, countOperations(member(document, "paths")));
  const resolved = await resolveRefs(document, version.kind === "openapi" && version.version.startsWith("3.1"));
  const shaped = version.kind === "swagger" ? fromSwagger2(resolved.document) : resolved.document;
  importOpenApi(shaped, resolved.remoteRefs, workspaceId, run);
  return label;
}

function postmanLabel(document: Record<string, unknown>): string {
  const schema = readText(member(member(document, "info"), "schema"));
  const version = /\/v(\d+\.\d+)\./.exec(schema)?.[1];
  return version ? `Postman collection v${version}` : "Postman collection";
}

function readPostman(document: Record<string, unknown>, workspaceId: string, run: ImportRun, label: string): Read {
  const collection = importPostman(document, workspaceId, run);
  if (collection) run.addCollection(collection);
  return { format: "postman", label };
}

async function readDocument(document: unknown, workspaceId: string, run: ImportRun, options: ImportOptions) {
  if (!isRecord(document)) throw validationError(Refusal.notRecognised);
  if (declaredVersion(document) !== null) {
    return { format: "openapi", label: await readApiDescription(document, workspaceId, run) } satisfies Read;
  }
  if (isHar(document)) return { format: "har", label: importHar(document, workspaceId, run, options) } satisfies Read;
  const insomnia = insomniaFormat(document);
  if (insomnia !== null) {
    if (insomnia !== 4) throw validationError(Refusal.insomniaVersion);
    return { format: "insomnia", label: importInsomnia(document, workspaceId, run) } satisfies Read;
  }
  if (isPostmanV1(document)) return readPostman(fromPostmanV1(document), workspaceId, run, "Postman collection v1");
  if (!isRecord(member(document, "info")) || !Array.isArray(member(document, "item"))) {
    if (readText(member(member(document, "info"), "schema")).includes("/v1.")) throw validationError(Refusal.version1);
    throw validationError(Refusal.notRecognised);
  }
  return readPostman(document, workspaceId, run, postmanLabel(document));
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
  return resultOf(read, run, dryRun);
}

function resultOf(read: Read, run: ImportRun, dryRun: boolean): ImportResult {
  const created = run.collections.length > 0;
  const variables = created ? run.variables.length : 0;
  const folders = created ? run.folders : [];
  const requests = created ? run.requests : [];
  const environments = created ? run.environments : [];
  const history = created ? run.history : [];
  const imported = created
    ? run.collections.length + variables + folders.length + requests.length + environments.length
    : 0;
  return {
    format: read.format,
    label: read.label,
    imported,
    total: imported + run.failures.length,
    failures: run.failures,
    counts: {
      requests: requests.length,
      folders: folders.length,
      variables,
      environments: environments.length,
      history: history.length,
      secrets: created ? [...run.secretVariables, ...run.secretRequests] : [],
      collections: run.collections.map((collection) => collection.name),
    },
    dryRun,
    collections: run.collections,
    folders,
    requests,
    environments,
    history,
  };
}
