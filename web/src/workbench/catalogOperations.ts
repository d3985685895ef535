// Operations on collections, folders, requests and environments. A blank name
// or a missing target makes them do nothing; only the readers can refuse.
import { noWorkspaceError } from "../model/apiError";
import { copyCollection, copyFolder, copyRequest, type CatalogCopy } from "./copies";
import type { Auth, CollectionFolder, Variable } from "../model/documents";
import { provisionalId } from "../model/ids";
import type { ImportOptions, ImportResult } from "../model/importResult";
import { collectionById, environmentById, type OperationDeps } from "./operationDeps";
import { draftSortKey } from "./drafts";
import { currentVersions, type ItemRef, type MoveTarget, planCollectionMove, planMove } from "./moves";
import type { WorkbenchState } from "./state";

function trimmedName(name: string): string | null {
  const trimmed = name.trim();
  return trimmed === "" ? null : trimmed;
}

function itemName(state: WorkbenchState, item: ItemRef): string {
  const list: ReadonlyArray<{ id: string; name: string }> =
    item.kind === "collection" ? state.collections : item.kind === "folder" ? state.folders : state.requests;
  return list.find((document) => document.id === item.id)?.name ?? "";
}

/** "Shop", or "Shop / Orders" for a folder. */
export function placeName(
  state: Pick<WorkbenchState, "collections" | "folders">,
  collectionId: string,
  folderId: string | null,
): string {
  const collection = state.collections.find((c) => c.id === collectionId)?.name ?? "";
  const folder = folderId === null ? undefined : state.folders.find((f) => f.id === folderId);
  return folder ? `${collection} / ${folder.name}` : collection;
}

export function createCatalogOperations({ store, now, uuid, readers, notify }: OperationDeps) {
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
    /** Gives the new folder's id, or null when the name is blank or the place is not there. */
    createFolder(collectionId: string, parentId: string | null, name: string): string | null {
      const trimmed = trimmedName(name);
      const state = getState();
      if (trimmed === null || !collectionById(state, collectionId)) return null;
      const parentOk =
        parentId === null || state.folders.some((f) => f.id === parentId && f.collectionId === collectionId);
      if (!parentOk) return null;
      const id = provisionalId("fld", uuid);
      dispatch({
        type: "folder-upsert",
        folder: { id, collectionId, parentId, name: trimmed, sortKey: draftSortKey(now()) },
      });
      return id;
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
    renameRequest(id: string, name: string) {
      const trimmed = trimmedName(name);
      if (trimmed !== null && getState().requests.some((r) => r.id === id))
        dispatch({ type: "request-rename", id, name: trimmed });
    },
    /** Moves a folder or a request; the notice offers to put it back. */
    moveItem(item: ItemRef, target: MoveTarget) {
      const state = getState();
      const change =
        item.kind === "collection"
          ? planCollectionMove(state, item.id, target.beforeId)
          : planMove(state, item, target);
      if (!change) return;
      const before = currentVersions(state, change);
      dispatch({ type: "catalog-replace", ...change });
      const name = itemName(state, item);
      const place = item.kind === "collection" ? "" : placeName(state, target.collectionId, target.folderId);
      notify({
        kind: "success",
        title: place === "" ? `Moved ${name}` : `Moved ${name} to ${place}`,
        action: { label: "Undo", run: () => dispatch({ type: "catalog-replace", ...before }) },
      });
    },
    /** Unfolds the folder's collection and the folders above it, and picks the folder out in the tree. */
    revealFolder(id: string) {
      const { folders } = getState();
      const first = folders.find((f) => f.id === id);
      if (!first) return;
      const unfold = [first.collectionId];
      // A damaged catalog may hold a parent cycle: each folder is walked once.
      for (let folder: CollectionFolder | undefined = first; folder && !unfold.includes(folder.id); ) {
        unfold.push(folder.id);
        const parentId: string | null = folder.parentId;
        folder = parentId === null ? undefined : folders.find((f) => f.id === parentId);
      }
      dispatch({ type: "tree-reveal", id, unfold });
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
      const count = file.variables.length;
      notify({
        kind: "success",
        title: `Imported ${file.name}`,
        description:
          count === 1 ? "1 variable, now the current environment." : `${count} variables, now the current environment.`,
      });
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
    setWorkspace(_workspaceId: string) {
      // The local workspace is the selector's only entry: there is nothing else to choose.
    },
  };
}
