// Small documents for the workbench suites.
import type {
  Collection,
  CollectionFolder,
  Environment,
  HistoryEntry,
  SavedRequest,
  Variable,
} from "../../src/model/documents";
import { blankDraft, draftFromRequest } from "../../src/workbench/drafts";
import { initialState, makeTab, type Tab, type WorkbenchState } from "../../src/workbench/state";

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

export function historyEntry(id: string, fields: Partial<HistoryEntry> = {}): HistoryEntry {
  const { method, url, params, headers, body, auth } = blankDraft("col_1", 1);
  return {
    id,
    userId: "",
    workspaceId: "guest",
    status: 200,
    timeMs: 1,
    sizeBytes: 0,
    at: "2026-01-01T00:00:00.000Z",
    snapshot: { method, url, params, headers, body, auth },
    ...fields,
  };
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

export function deepFreeze<T>(value: T): T {
  if (typeof value === "object" && value !== null && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const member of Object.values(value)) deepFreeze(member);
  }
  return value;
}

export function tabFor(id: string, saved?: SavedRequest, fields: Partial<Tab> = {}): Tab {
  const draft = saved ? draftFromRequest(saved) : { ...blankDraft("col_1", 1), url: `http://127.0.0.1/${id}` };
  return makeTab(id, draft, { ...(saved ? { requestId: saved.id, name: saved.name } : {}), ...fields });
}

/** An entered local workspace holding the given parts. */
export function stateWith(fields: Partial<WorkbenchState> = {}): WorkbenchState {
  return {
    ...initialState(true),
    loading: false,
    guest: true,
    workspaceId: "guest",
    workspaces: [{ id: "guest", name: "My workspace" }],
    ...fields,
  };
}
