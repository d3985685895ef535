// The last step every importer shares: a request read from any format is held
// to the limits and added to the run, or recorded as left out.
import { isVariableReference } from "../../workbench/secrets";
import type { SavedRequest } from "../../model/documents";
import type { ImportRun } from "./importRun";
import { authSecrets } from "../../model/authParts";
import { requestBreach } from "./postmanRequest";

/** The fields of a saved request that a reader makes; the id and the format version come from here. */
export type RequestParts = Pick<
  SavedRequest,
  "collectionId" | "folderId" | "name" | "method" | "url" | "params" | "headers" | "body" | "auth" | "sortKey"
> &
  Partial<Pick<SavedRequest, "deprecated" | "description">>;

/** The new request, or null when it broke a limit; the failure is then recorded under `failName`. */
export function addRequest(run: ImportRun, parts: RequestParts, failName: string): SavedRequest | null {
  const secrets = authSecrets(parts.auth);
  const breach = requestBreach({ ...parts, secrets });
  if (breach) {
    run.fail(failName, breach);
    return null;
  }
  const { deprecated, description, ...fields } = parts;
  const request: SavedRequest = {
    id: run.newId("req"),
    ...fields,
    deprecated: deprecated === true,
    formatVersion: 1,
    ...(description ? { description } : {}),
  };
  // A secret that is only a reference names a variable; the variable is what holds the secret.
  run.addRequest(
    request,
    secrets.some((secret) => !isVariableReference(secret)),
  );
  return request;
}
