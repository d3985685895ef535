// Operations on collections, folders, requests and environments. A blank name
// or a missing target makes them do nothing; only the readers can refuse.
import { noWorkspaceError } from "../model/apiError";
import { copyCollection, copyFolder, copyRequest, type CatalogCopy } from "./copies";
import type { Auth, Variable } from "../model/documents";
import { provisionalId } from "../model/ids";
import type { ImportOptions, ImportResult } from "../model/importResult";
import { collectionById, environmentById, type OperationDeps } from "./operationDeps";
import { draftSortKey } from "./drafts";

function trimmedName(name: string): string | null {
  const trimmed = name.trim();
  return trimmed === "" ? null : trimmed;
}

export function createCatalogOperations({ store, now, uuid, readers }: OperationDeps) {
  const { dispatch, getState } = store;
  const workspaceId = () => getState().workspaceId || "guest";

  function dispatchCopy(copy: CatalogCopy | null): void {
    if (!copy) return;
    for (const collection of copy.collections) dispatch({ type: "collection-upsert", collection });
    for (const folder of copy.folders) dispatch({ type: "folder-upsert", folder });
    for (const request of copy.requests) dispatch({ type: "request-upsert", request });
  }

  function addEnvironment(name: string, variables: Variable[]): void {
    const environment = { id: provisionalId("env", uuid), workspaceId: workspaceId(), name, variables };
    dispatch({ type: "environment-upsert", environment });
    dispatch({ type: "environment", environmentId: environment.id });
  }

  return {
    /** Gives the new collection's id, or null for a blank name. */
    createCollection(name: string): string | null {
      const trimmed = trimmedName(name);
      if (trimmed === null) return null;
      const id = provisionalId("col", uuid);
      dispatch({
        type: "collection-upsert",
        collection: { id, workspaceId: workspaceId(), name: trimmed, variables: [] },
      });
      return id;
    },
    renameCollection(id: string, name: string) {
      const collection = collectionById(getState(), id);
      const trimmed = trimmedName(name);
      if (collection && trimmed !== null) {
        dispatch({ type: "collection-upsert", collection: { ...collection, name: trimmed, seeded: false } });
      }
    },
    saveCollectionVariables(id: string, variables: Variable[]) {
      const collection = collectionById(getState(), id);
      if (collection) dispatch({ type: "collection-upsert", collection: { ...collection, variables, seeded: false } });
    },
    /** The authorisation the collection's requests and folders inherit. */
    setCollectionAuth(id: string, auth: Auth) {
      const collection = collectionById(getState(), id);
      if (collection) dispatch({ type: "collection-upsert", collection: { ...collection, auth } });
    },
    deleteCollection(id: string) {
      if (collectionById(getState(), id)) dispatch({ type: "collection-remove", id });
    },
    createFolder(collectionId: string, parentId: string | null, name: string) {
      const trimmed = trimmedName(name);
      const state = getState();
      if (trimmed === null || !collectionById(state, collectionId)) return;
      const parentOk =
        parentId === null || state.folders.some((f) => f.id === parentId && f.collectionId === collectionId);
      if (!parentOk) return;
      dispatch({
        type: "folder-upsert",
        folder: { id: provisionalId("fld", uuid), collectionId, parentId, name: trimmed, sortKey: draftSortKey(now()) },
      });
    },
    renameFolder(id: string, name: string) {
      const folder = getState().folders.find((f) => f.id === id);
      const trimmed = trimmedName(name);
      if (folder && trimmed !== null) dispatch({ type: "folder-upsert", folder: { ...folder, name: trimmed } });
    },
    setFolderAuth(id: string, auth: Auth) {
      const folder = getState().folders.find((f) => f.id === id);
      if (folder) dispatch({ type: "folder-upsert", folder: { ...folder, auth } });
    },
    deleteFolder(id: string) {
      if (getState().folders.some((f) => f.id === id)) dispatch({ type: "folder-remove", id });
    },
    deleteRequest(id: string) {
      if (getState().requests.some((r) => r.id === id)) dispatch({ type: "request-remove", id });
    },
    duplicateCollection: (id: string) => dispatchCopy(copyCollection(getState(), id, uuid)),
    duplicateFolder: (id: string) => dispatchCopy(copyFolder(getState(), id, uuid)),
    duplicateRequest(id: string) {
      const request = copyRequest(getState(), id, uuid);
      dispatchCopy(request ? { collections: [], folders: [], requests: [request] } : null);
    },
    createEnvironment(name: string) {
      const trimmed = trimmedName(name);
      if (trimmed !== null) addEnvironment(trimmed, []);
    },
    renameEnvironment(id: string, name: string) {
      const environment = environmentById(getState(), id);
      const trimmed = trimmedName(name);
      if (environment && trimmed !== null) {
        dispatch({ type: "environment-upsert", environment: { ...environment, name: trimmed, seeded: false } });
      }
    },
    deleteEnvironment(id: string) {
      if (environmentById(getState(), id)) dispatch({ type: "environment-remove", id });
    },
    /** The reader's refusal reaches the caller. */
    importEnvironment(text: string) {
      if (getState().workspaceId === "") throw noWorkspaceError();
      const file = readers.readEnvironmentFile(text);
      addEnvironment(file.name, file.variables);
    },
    /** Applies a real (not trial) import and gives its result; a refusal reaches the caller. */
    async importCatalog(text: string, options: ImportOptions = {}): Promise<ImportResult> {
      const current = getState().workspaceId;
      if (current === "") throw noWorkspaceError();
      const result = await readers.importLocally(current, text, false, options);
      dispatch({
        type: "import-apply",
        collections: result.collections,
        folders: result.folders,
        requests: result.requests,
        environments: result.environments,
        history: result.history,
      });
      return result;
    },
    saveEnvironment() {
      // Environment edits are in the state already and the save queue writes them.
    },
    setWorkspace(_workspaceId: string) {
      // The local workspace is the selector's only entry: there is nothing else to choose.
    },
  };
}
