// Runs imports off the page's thread: a large description or recording takes
// long enough to read that the dialog would stop answering meanwhile.
import { ApiError } from "../../model/apiError";
import { importLocally } from "./importLocally";
import type { ImportReply, ImportRequest } from "./importProtocol";

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.onmessage = async (event: MessageEvent<ImportRequest>) => {
  const { id, workspaceId, text, dryRun, options } = event.data;
  let reply: ImportReply;
  try {
    reply = { id, ok: true, result: await importLocally(workspaceId, text, dryRun, options) };
  } catch (error) {
    reply =
      error instanceof ApiError
        ? { id, ok: false, refusal: { message: error.message, status: error.status, code: error.code } }
        : { id, ok: false, failure: error instanceof Error ? error.message : "the import failed" };
  }
  scope.postMessage(reply);
};
