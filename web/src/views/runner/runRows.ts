// The runner panel's lists: the checklist a run starts from, its reordering,
// and the results the table shows.
import type { Catalog } from "../../model/documents";
import { planRun } from "../../run/plan";
import type { RunResult } from "../../workbench/runRecords";

export interface ChecklistRow {
  id: string;
  name: string;
  method: string;
  /** "Items / List items". */
  path: string;
  checked: boolean;
  /** Scripts that came with the collection are left out of it until the user allows them. */
  leavesOut: boolean;
}

/** The requests of a collection or a folder in the order the run goes (the runner's own plan), all ticked. */
export function checklistOf(
  catalog: Pick<Catalog, "collections" | "folders" | "requests">,
  collectionId: string,
  folderId: string | null,
): ChecklistRow[] {
  const collection = catalog.collections.find((c) => c.id === collectionId);
  if (!collection) return [];
  const plan = planRun({ catalog, collection, folders: folderId === null ? [] : [folderId], trust: "workspace" });
  if (!plan.ok) return [];
  return plan.value.items.map(({ request, path, notes }) => ({
    id: request.id,
    name: request.name,
    method: request.method,
    path,
    checked: true,
    leavesOut: notes.length > 0,
  }));
}

/** The checklist with the row at `from` put at `to`. */
export function moveRow<T>(rows: readonly T[], from: number, to: number): T[] {
  if (from === to || from < 0 || from >= rows.length || to < 0 || to >= rows.length) return [...rows];
  const out = [...rows];
  const [moved] = out.splice(from, 1);
  out.splice(to, 0, moved as T);
  return out;
}

export function shownResults(results: readonly RunResult[], failuresOnly: boolean): RunResult[] {
  return failuresOnly ? results.filter((result) => result.failed) : [...results];
}

export function testsLine(result: RunResult): { passed: number; failed: number } {
  let passed = 0;
  let failed = 0;
  for (const test of result.tests) {
    if (test.status === "passed") passed += 1;
    if (test.status === "failed") failed += 1;
  }
  return { passed, failed };
}
