// A parsed document read as a Postman collection (v1 is converted first):
// the collection lands in the run, and the label names the version read.
import { validationError } from "../../model/apiError";
import type { ImportFormat } from "../../model/importResult";
import { isRecord, member, readText } from "../text";
import { importPostman } from "./importPostman";
import type { ImportRun } from "./importRun";
import { Refusal } from "./limits";
import { fromPostmanV1, isPostmanV1 } from "./postmanV1";

export interface Read {
  format: ImportFormat;
  label: string;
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

/** Refuses a document that is no Postman collection, with the importer's own words. */
export function readPostmanDocument(document: Record<string, unknown>, workspaceId: string, run: ImportRun): Read {
  if (isPostmanV1(document)) return readPostman(fromPostmanV1(document), workspaceId, run, "Postman collection v1");
  if (!isRecord(member(document, "info")) || !Array.isArray(member(document, "item"))) {
    if (readText(member(member(document, "info"), "schema")).includes("/v1.")) throw validationError(Refusal.version1);
    throw validationError(Refusal.notRecognised);
  }
  return readPostman(document, workspaceId, run, postmanLabel(document));
}
