// The importer is only needed once the import dialog is used, so it is kept
// out of the first load and fetched on first use.
import type { ImportResult } from "../../model/importResult";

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

/** `importLocally` behind its own chunk; refusals reject with an ApiError. */
export async function importLocally(workspaceId: string, text: string, dryRun: boolean): Promise<ImportResult> {
  const module = await importer();
  return module.importLocally(workspaceId, text, dryRun);
}
