// Changes of the catalog lists. Removing requests closes their tabs first, so
// those tabs can be reopened like any closed tab.
import type { Action } from "./actions";
import { folderAndDescendants } from "./copies";
import type { Catalog, HistoryEntry, RequestDraft } from "../model/documents";
import { HISTORY_LIMIT, type WorkbenchState } from "./state";
import { closeTabs } from "./tabList";

interface Identified {
  id: string;
}

/**
 * Puts the document in place of the one with the same id (or `replaceId`),
 * dropping any other of the two; a new document goes at the end. Keeping the
 * place matters where a list is shown in its own order: renaming an
 * environment must not move it in the selector.
 */
export function upsert<T extends Identified>(list: readonly T[], document: T, replaceId?: string): T[] {
  const replaces = (item: T) => item.id === document.id || (replaceId !== undefined && item.id === replaceId);
  const at = list.findIndex(replaces);
  if (at < 0) return [...list, document];
  return list.flatMap((item, index) => (index === at ? [document] : replaces(item) ? [] : [item]));
}

/** Appends the documents whose id is non-empty and not yet present; a present id keeps the present document. */
export function appendNew<T extends Identified>(list: T[], documents: readonly T[]): T[] {
  const present = new Set(list.map((item) => item.id));
  const added: T[] = [];
  for (const document of documents) {
    if (document.id === "" || present.has(document.id)) continue;
    present.add(document.id);
    added.push(document);
  }
  // An unchanged list stays the same record, so nothing is saved for it.
  return added.length === 0 ? list : [...list, ...added];
}

export function firstEnvironmentOf(state: Pick<WorkbenchState, "environments" | "workspaceId">): string {
  return state.environments.find((environment) => environment.workspaceId === state.workspaceId)?.id ?? "";
}

export function hydrate(state: WorkbenchState, catalog: Catalog): WorkbenchState {
  const next = { ...state, ...pickCatalog(catalog), loading: false };
  const kept = next.environments.some((environment) => environment.id === state.environmentId);
  return { ...next, environmentId: kept ? state.environmentId : firstEnvironmentOf(next) };
}

function pickCatalog(catalog: Catalog): Catalog {
  return {
    collections: catalog.collections,
    folders: catalog.folders,
    requests: catalog.requests,
    environments: catalog.environments,
    history: catalog.history,
    globals: catalog.globals,
  };
}

/** Closes the tabs of the requests that match, then removes those requests. */
function removeRequests(state: WorkbenchState, doomed: (requestId: string) => boolean): WorkbenchState {
  const tabIds = state.tabs.filter((tab) => tab.requestId !== undefined && doomed(tab.requestId)).map((tab) => tab.id);
  const closed = closeTabs(state, tabIds);
  return { ...closed, requests: closed.requests.filter((request) => !doomed(request.id)) };
}

/**
 * Open drafts that were to be saved into what is being removed move out of
 * it: `detach` gives the draft's new place. A draft of a deleted collection
 * keeps no collection, so saving it asks where.
 */
function detachDrafts(state: WorkbenchState, detach: (draft: RequestDraft) => RequestDraft | null): WorkbenchState {
  let changed = false;
  const tabs = state.tabs.map((tab) => {
    const draft = tab.requestId === undefined ? detach(tab.draft) : null;
    if (!draft) return tab;
    changed = true;
    return { ...tab, draft };
  });
  return changed ? { ...state, tabs } : state;
}

export function removeCollection(state: WorkbenchState, id: string): WorkbenchState {
  const doomed = new Set(state.requests.filter((request) => request.collectionId === id).map((request) => request.id));
  const next = detachDrafts(
    removeRequests(state, (requestId) => doomed.has(requestId)),
    (draft) => (draft.collectionId === id ? { ...draft, collectionId: "", folderId: null } : null),
  );
  return {
    ...next,
    folders: next.folders.filter((folder) => folder.collectionId !== id),
    collections: next.collections.filter((collection) => collection.id !== id),
  };
}

export function removeFolder(state: WorkbenchState, id: string): WorkbenchState {
  const folderIds = folderAndDescendants(state.folders, id);
  const inRemoved = (folderId: string | null) => folderId !== null && folderIds.has(folderId);
  const doomed = new Set(state.requests.filter((request) => inRemoved(request.folderId)).map((request) => request.id));
  const next = detachDrafts(
    removeRequests(state, (requestId) => doomed.has(requestId)),
    (draft) => (inRemoved(draft.folderId) ? { ...draft, folderId: null } : null),
  );
  return { ...next, folders: next.folders.filter((folder) => !folderIds.has(folder.id)) };
}

export function removeRequest(state: WorkbenchState, id: string): WorkbenchState {
  return removeRequests(state, (requestId) => requestId === id);
}

export function removeEnvironment(state: WorkbenchState, id: string): WorkbenchState {
  const next = { ...state, environments: state.environments.filter((environment) => environment.id !== id) };
  return state.environmentId === id ? { ...next, environmentId: firstEnvironmentOf(next) } : next;
}

export function applyImport(state: WorkbenchState, action: Extract<Action, { type: "import-apply" }>): WorkbenchState {
  return {
    ...state,
    mode: "collections",
    collections: appendNew(state.collections, action.collections),
    folders: appendNew(state.folders, action.folders),
    requests: appendNew(state.requests, action.requests),
    environments: appendNew(state.environments, action.environments),
    history: mergeHistory(state.history, action.history),
  };
}

/** Both lists newest first; the merge keeps that order and the history's bound. */
export function mergeHistory(history: HistoryEntry[], recorded: readonly HistoryEntry[]): HistoryEntry[] {
  if (recorded.length === 0) return history;
  const present = new Set(history.map((entry) => entry.id));
  const added = recorded.filter((entry) => !present.has(entry.id));
  const merged: HistoryEntry[] = [];
  let left = 0;
  let right = 0;
  while (merged.length < HISTORY_LIMIT && (left < history.length || right < added.length)) {
    const mine = history[left];
    const theirs = added[right];
    // ISO times in UTC with milliseconds compare as text.
    if (theirs === undefined || (mine !== undefined && mine.at >= theirs.at)) {
      merged.push(mine as HistoryEntry);
      left += 1;
    } else {
      merged.push(theirs);
      right += 1;
    }
  }
  return merged;
}

/** A renamed request's tabs take the name; what else they hold stays as it is. */
export function renameRequest(state: WorkbenchState, id: string, name: string): WorkbenchState {
  const at = state.requests.findIndex((request) => request.id === id);
  const request = state.requests[at];
  if (!request || request.name === name) return state;
  const requests = [...state.requests];
  requests[at] = { ...request, name, seeded: false };
  const tabs = state.tabs.map((tab) => (tab.requestId === id ? { ...tab, name, draft: { ...tab.draft, name } } : tab));
  return { ...state, requests, tabs };
}

function replaceIn<T extends Identified>(list: T[], documents: readonly T[]): T[] {
  if (documents.length === 0) return list;
  const byId = new Map(documents.map((document) => [document.id, document]));
  return list.map((item) => byId.get(item.id) ?? item);
}

/**
 * Puts moved documents in place. Open tabs follow their request's place, and
 * an unsaved draft kept for a folder that changed collection goes with it.
 */
export function replaceDocuments(
  state: WorkbenchState,
  change: Pick<WorkbenchState, "collections" | "folders" | "requests">,
): WorkbenchState {
  const folders = replaceIn(state.folders, change.folders);
  const requests = replaceIn(state.requests, change.requests);
  const moved = new Map(change.requests.map((request) => [request.id, request]));
  const movedFolders = new Map(change.folders.map((folder) => [folder.id, folder]));
  const tabs = state.tabs.map((tab) => {
    const request = tab.requestId === undefined ? undefined : moved.get(tab.requestId);
    if (request) {
      const { collectionId, folderId, sortKey } = request;
      return { ...tab, draft: { ...tab.draft, collectionId, folderId, sortKey } };
    }
    const folder =
      tab.requestId === undefined && tab.draft.folderId !== null ? movedFolders.get(tab.draft.folderId) : undefined;
    return folder && folder.collectionId !== tab.draft.collectionId
      ? { ...tab, draft: { ...tab.draft, collectionId: folder.collectionId } }
      : tab;
  });
  return { ...state, collections: replaceIn(state.collections, change.collections), folders, requests, tabs };
}
