// What an import made, counted as the dialog reports it.
import type { ImportResult } from "../../model/importResult";
import type { ImportRun } from "./importRun";
import type { Read } from "./postmanDocument";

export function importResultOf(read: Read, run: ImportRun, dryRun: boolean): ImportResult {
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
