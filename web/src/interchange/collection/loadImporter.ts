// The importer is only needed once the import dialog is used, so it is kept
// out of the first load. Where the page can start workers it runs in one, so
// that reading a large file never holds the page's thread; elsewhere (tests,
// a worker that cannot start) it is loaded into the page on first use.
import { ApiError } from "../../model/apiError";
import type { ImportResult } from "../../model/importResult";
import type { ImportReply, ImportRequest } from "./importProtocol";

type Importer = typeof import("./importLocally");

let loading: Promise<Importer> | null = null;

function importer(): Promise<Importer> {
  loading ??= import("./importLocally").catch((error: unknown) => {
    // A failed fetch may succeed later; do not keep the rejection.
    loading = null;
    throw error;
  });
  return loading;
}

interface Waiting {
  resolve: (result: ImportResult) => void;
  reject: (error: Error) => void;
}

let worker: Worker | null = null;
let counter = 0;
const waiting = new Map<number, Waiting>();

function settle(reply: ImportReply): void {
  const caller = waiting.get(reply.id);
  if (!caller) return;
  waiting.delete(reply.id);
  if (reply.ok) caller.resolve(reply.result);
  else if ("refusal" in reply)
    caller.reject(new ApiError(reply.refusal.message, reply.refusal.status, reply.refusal.code));
  else caller.reject(new Error(reply.failure));
}

function startedWorker(): Worker | null {
  if (worker) return worker;
  if (typeof Worker === "undefined") return null;
  try {
    worker = new Worker(new URL("./importWorker.ts", import.meta.url), { type: "module", name: "import" });
  } catch {
    return null;
  }
  worker.onmessage = (event: MessageEvent<ImportReply>) => settle(event.data);
  worker.onerror = (event) => {
    // A worker that cannot load would leave every caller waiting; they are answered and the next call starts afresh.
    worker = null;
    const callers = [...waiting.values()];
    waiting.clear();
    for (const caller of callers) caller.reject(new Error(event.message || "the import worker failed"));
  };
  return worker;
}

/** `importLocally` behind its own chunk or worker; refusals reject with an ApiError. */
export const importLocally: Importer["importLocally"] = async (workspaceId, text, dryRun, options = {}) => {
  const port = startedWorker();
  if (!port) return (await importer()).importLocally(workspaceId, text, dryRun, options);
  counter += 1;
  const request: ImportRequest = { id: counter, workspaceId, text, dryRun, options };
  return new Promise<ImportResult>((resolve, reject) => {
    waiting.set(request.id, { resolve, reject });
    port.postMessage(request);
  });
};
