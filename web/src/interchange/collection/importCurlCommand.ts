// One cURL command imported as a collection of one request.
import { isFormLike, formRows, withFormRows } from "../../model/body";
import type { Collection, RequestBody } from "../../model/documents";
import { validationError } from "../../model/apiError";
import { parseCurl } from "../curl/parseCurl";
import { type ImportRun, positionKey } from "./importRun";
import { authSecrets } from "../../model/authParts";
import { requestBreach } from "./postmanRequest";
import { validateName } from "./postmanValues";

const CURL_COLLECTION_NAME = "Imported cURL";

function hostOf(url: string): string {
  try {
    return new URL(url).host;
  } catch {
    return "";
  }
}

/** A form-like body carries its rows, read back from the command's encoded text. */
function withRowsFromContent(body: RequestBody): RequestBody {
  return isFormLike(body.mode) ? withFormRows(body.mode, formRows(body)) : body;
}

export function importCurlCommand(text: string, workspaceId: string, run: ImportRun): Collection | null {
  const parsed = parseCurl(text);
  if (!parsed.ok) throw validationError(parsed.message);
  const failName = hostOf(parsed.url) || "Imported request";
  for (const warning of parsed.warnings) run.fail(failName, warning);
  const checked = validateName(failName, "Imported request");
  if (!checked.ok) {
    run.fail(failName, checked.reason);
    return null;
  }
  const body = withRowsFromContent(parsed.body);
  const secrets = authSecrets(parsed.auth);
  const fields = {
    method: parsed.method,
    url: parsed.url,
    params: parsed.params,
    headers: parsed.headers,
    body,
    secrets,
  };
  const breach = requestBreach(fields);
  if (breach) {
    run.fail(failName, breach);
    return null;
  }
  run.addRequest(
    {
      id: run.newId("req"),
      collectionId: run.collectionId,
      folderId: null,
      name: checked.name,
      method: parsed.method,
      url: parsed.url,
      params: parsed.params,
      headers: parsed.headers,
      body,
      auth: parsed.auth,
      ...(parsed.settings ? { settings: parsed.settings } : {}),
      deprecated: false,
      sortKey: positionKey(0),
      formatVersion: 1,
    },
    secrets.length > 0,
  );
  return { id: run.collectionId, workspaceId, name: CURL_COLLECTION_NAME, sortKey: "z", variables: [] };
}
