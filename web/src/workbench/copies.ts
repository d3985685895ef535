// Copies of a request, a folder or a collection with everything below it.
// Every copied document gets a fresh id; only the top copy is renamed and
// placed right after its source.
import type { Auth, Catalog, Collection, CollectionFolder, SavedRequest } from "../model/documents";
import { copyAuth, copyBody, copyPathVariables, copyRows, copyScripts, copySocket } from "./drafts";
import { newId, randomUuid, type UuidSource } from "../model/ids";
import { copyName, keyAfter, type Sibling } from "./ordering";

export interface CatalogCopy {
  collections: Collection[];
  folders: CollectionFolder[];
  requests: SavedRequest[];
}

type Tree = Pick<Catalog, "collections" | "folders" | "requests">;

/** A collection's or folder's authorisation, copied; nothing when it has none. */
function ownAuthCopy(source: { auth?: Auth }): { auth?: Auth } {
  return source.auth ? { auth: copyAuth(source.auth) } : {};
}

function copyRequestDocument(request: SavedRequest, uuid: UuidSource): SavedRequest {
  return {
    ...request,
    id: newId("req", uuid),
    params: copyRows(request.params),
    ...copyPathVariables(request),
    headers: copyRows(request.headers),
    body: copyBody(request.body),
    auth: copyAuth(request.auth),
    ...copyScripts(request),
    ...copySocket(request),
  };
}

/**
 * Everything the tree shows at one level of a collection: its folders and its
 * requests together, so that a copy goes right after its source whatever kind
 * of item comes next.
 */
function levelOf(tree: Pick<Tree, "folders" | "requests">, collectionId: string, parentId: string | null): Sibling[] {
  return [
    ...tree.folders.filter((folder) => folder.collectionId === collectionId && folder.parentId === parentId),
    ...tree.requests.filter((request) => request.collectionId === collectionId && request.folderId === parentId),
  ];
}

export function copyRequest(
  tree: Pick<Tree, "folders" | "requests">,
  id: string,
  uuid: UuidSource = randomUuid,
): SavedRequest | null {
  const source = tree.requests.find((request) => request.id === id);
  if (!source) return null;
  return {
    ...copyRequestDocument(source, uuid),
    name: copyName(source.name),
    sortKey: keyAfter(levelOf(tree, source.collectionId, source.folderId), id),
  };
}

/** Folders reachable from `roots`, breadth first, children in list order. */
function breadthFirst(folders: readonly CollectionFolder[], roots: readonly CollectionFolder[]): CollectionFolder[] {
  const order: CollectionFolder[] = [];
  const seen = new Set<string>();
  const queue = [...roots];
  for (let next = queue.shift(); next; next = queue.shift()) {
    if (seen.has(next.id)) continue;
    seen.add(next.id);
    order.push(next);
    const parentId = next.id;
    queue.push(
      ...folders.filter((folder) => folder.parentId === parentId && folder.collectionId === next.collectionId),
    );
  }
  return order;
}

export function copyCollection(tree: Tree, id: string, uuid: UuidSource = randomUuid): CatalogCopy | null {
  const source = tree.collections.find((collection) => collection.id === id);
  if (!source) return null;
  const collection: Collection = {
    ...source,
    id: newId("col", uuid),
    name: copyName(source.name),
    sortKey: keyAfter(tree.collections, id),
    variables: source.variables.map((variable) => ({ ...variable, id: newId("var", uuid) })),
    ...copyScripts(source),
    ...ownAuthCopy(source),
  };
  const own = tree.folders.filter((folder) => folder.collectionId === id);
  const folderIds = new Map<string, string>();
  const folders = breadthFirst(
    own,
    own.filter((folder) => folder.parentId === null),
  ).map((folder): CollectionFolder => {
    const copyId = newId("fld", uuid);
    folderIds.set(folder.id, copyId);
    const parentId = folder.parentId === null ? null : (folderIds.get(folder.parentId) ?? null);
    return {
      ...folder,
      ...copyScripts(folder),
      ...ownAuthCopy(folder),
      id: copyId,
      collectionId: collection.id,
      parentId,
    };
  });
  const requests = tree.requests
    .filter((request) => request.collectionId === id)
    .map((request) => ({
      ...copyRequestDocument(request, uuid),
      collectionId: collection.id,
      folderId: request.folderId === null ? null : (folderIds.get(request.folderId) ?? null),
    }));
  return { collections: [collection], folders, requests };
}

export function copyFolder(tree: Tree, id: string, uuid: UuidSource = randomUuid): CatalogCopy | null {
  const source = tree.folders.find((folder) => folder.id === id);
  if (!source) return null;
  const folderIds = new Map<string, string>();
  const folders = breadthFirst(tree.folders, [source]).map((folder): CollectionFolder => {
    const copyId = newId("fld", uuid);
    folderIds.set(folder.id, copyId);
    if (folder === source) {
      const siblings = levelOf(tree, source.collectionId, source.parentId);
      return {
        ...folder,
        ...copyScripts(folder),
        ...ownAuthCopy(folder),
        id: copyId,
        name: copyName(folder.name),
        sortKey: keyAfter(siblings, id),
      };
    }
    return {
      ...folder,
      ...copyScripts(folder),
      ...ownAuthCopy(folder),
      id: copyId,
      parentId: folderIds.get(folder.parentId ?? "") ?? null,
    };
  });
  const requests = tree.requests.flatMap((request) => {
    const folderId = request.folderId === null ? undefined : folderIds.get(request.folderId);
    return folderId === undefined ? [] : [{ ...copyRequestDocument(request, uuid), folderId }];
  });
  return { collections: [], folders, requests };
}

/** The folder's id and the ids of every folder below it. */
export function folderAndDescendants(folders: readonly CollectionFolder[], id: string): Set<string> {
  const found = new Set([id]);
  for (let added = true; added; ) {
    added = false;
    for (const folder of folders) {
      if (folder.parentId !== null && found.has(folder.parentId) && !found.has(folder.id)) {
        found.add(folder.id);
        added = true;
      }
    }
  }
  return found;
}
