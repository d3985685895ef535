// Small documents for the workbench suites.
import type { Collection, CollectionFolder, Environment, SavedRequest, Variable } from "../../src/workbench/documents";
import { blankDraft } from "../../src/workbench/drafts";

export function request(id: string, fields: Partial<SavedRequest> = {}): SavedRequest {
  return { ...blankDraft("col_1", 1000), id, name: id, ...fields };
}

export function folder(id: string, fields: Partial<CollectionFolder> = {}): CollectionFolder {
  return { id, collectionId: "col_1", parentId: null, name: id, sortKey: "n1", ...fields };
}

export function collection(id: string, fields: Partial<Collection> = {}): Collection {
  return { id, workspaceId: "guest", name: id, variables: [], ...fields };
}

export function environment(id: string, variables: Variable[] = [], fields: Partial<Environment> = {}): Environment {
  return { id, workspaceId: "guest", name: id, variables, ...fields };
}

export function variable(key: string, value: string | null, fields: Partial<Variable> = {}): Variable {
  return { key, value, enabled: true, secret: false, ...fields };
}

/** A UUID source that counts, so ids are predictable and distinct. */
export function countingUuids(): () => string {
  let count = 0;
  return () => {
    count += 1;
    // The count leads, so every prefix the id forms take differs.
    const hex = count.toString(16).padStart(8, "0");
    return `${hex}-0000-4000-8000-000000000000`;
  };
}
