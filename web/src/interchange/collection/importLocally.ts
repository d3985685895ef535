// The collection importer: recognises the text, reads it, and reports what
// it made and what it left out. Loaded on first use, as its own chunk.
import type { Collection } from "../../model/documents";
import { validationError } from "../../model/apiError";
import { isCurlCommand } from "../curl/parseCurl";
import { isRecord, member, readText, utf8ByteLength } from "../text";
import { importCurlCommand } from "./importCurlCommand";
import type { ImportResult } from "../../model/importResult";
import { ImportRun } from "./importRun";
import { importPostman } from "./importPostman";
import { MAX_IMPORT_BYTES, Refusal } from "./limits";

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw validationError(Refusal.notRecognised);
  }
}

/** Reads the text; a refusal is thrown as an ApiError and creates nothing. */
export function importLocally(workspaceId: string, text: string, dryRun: boolean): ImportResult {
  if (utf8ByteLength(text) > MAX_IMPORT_BYTES) throw validationError(Refusal.tooLarge);
  const trimmed = (text.startsWith("\uFEFF") ? text.slice(1) : text).trim();
  const run = new ImportRun();
  let format: ImportResult["format"];
  let collection: Collection | null;
  if (isCurlCommand(trimmed)) {
    format = "curl";
    collection = importCurlCommand(trimmed, workspaceId, run);
  } else {
    const document = parseJson(trimmed);
    if (isRecord(document) && (Object.hasOwn(document, "openapi") || Object.hasOwn(document, "swagger"))) {
      throw validationError(Refusal.openApi);
    }
    if (!isRecord(document) || !isRecord(member(document, "info")) || !Array.isArray(member(document, "item"))) {
      throw validationError(Refusal.notRecognised);
    }
    if (readText(member(member(document, "info"), "schema")).includes("/v1.")) throw validationError(Refusal.version1);
    format = "postman";
    collection = importPostman(document, workspaceId, run);
  }
  return resultOf(format, collection, run, dryRun);
}

function resultOf(
  format: ImportResult["format"],
  collection: Collection | null,
  run: ImportRun,
  dryRun: boolean,
): ImportResult {
  const created = collection !== null;
  const variables = created ? run.variables.length : 0;
  const folders = created ? run.folders : [];
  const requests = created ? run.requests : [];
  const imported = created ? 1 + variables + folders.length + requests.length : 0;
  return {
    format,
    imported,
    total: imported + run.failures.length,
    failures: run.failures,
    counts: {
      requests: requests.length,
      folders: folders.length,
      variables,
      secrets: created ? [...run.secretVariables, ...run.secretRequests] : [],
      collections: created ? [collection.name] : [],
    },
    dryRun,
    collections: created ? [collection] : [],
    folders,
    requests,
    environments: [],
  };
}
