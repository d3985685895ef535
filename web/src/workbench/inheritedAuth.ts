// Which authorisation a request is sent with: its own, or the nearest one set
// on a folder above it, then on its collection. Resolved when it is used, so a
// request that moves takes what its new place gives.
import type { Auth, Collection, CollectionFolder } from "../model/documents";

/** Where an authorisation comes from; "nowhere" when nothing above sets one. */
export type AuthSource =
  | { kind: "own" }
  | { kind: "folder"; id: string; name: string }
  | { kind: "collection"; id: string; name: string }
  | { kind: "nowhere" };

/** An authorisation to send with, never "inherit". */
export interface ResolvedAuth {
  auth: Exclude<Auth, { type: "inherit" }>;
  source: AuthSource;
}

export interface AuthTree {
  collections: readonly Pick<Collection, "id" | "name" | "auth">[];
  folders: readonly Pick<CollectionFolder, "id" | "name" | "parentId" | "auth">[];
}

export interface AuthPlace {
  collectionId: string;
  folderId: string | null;
}

const NOTHING: ResolvedAuth = { auth: { type: "none" }, source: { kind: "nowhere" } };

function given(auth: Auth | undefined): auth is ResolvedAuth["auth"] {
  return auth !== undefined && auth.type !== "inherit";
}

/** What a request or folder placed at `place` inherits. */
export function inheritedAuth(place: AuthPlace, tree: AuthTree): ResolvedAuth {
  // A damaged store could hold a loop of parents; each folder is looked at once.
  const seen = new Set<string>();
  let folderId = place.folderId;
  while (folderId !== null && !seen.has(folderId)) {
    seen.add(folderId);
    const folder = tree.folders.find((candidate) => candidate.id === folderId);
    if (!folder) break;
    if (given(folder.auth)) return { auth: folder.auth, source: { kind: "folder", id: folder.id, name: folder.name } };
    folderId = folder.parentId;
  }
  const collection = tree.collections.find((candidate) => candidate.id === place.collectionId);
  if (collection && given(collection.auth)) {
    return { auth: collection.auth, source: { kind: "collection", id: collection.id, name: collection.name } };
  }
  return NOTHING;
}

/** The authorisation a request at `place` with its own `auth` is sent with. */
export function resolveAuth(auth: Auth, place: AuthPlace, tree: AuthTree): ResolvedAuth {
  return given(auth) ? { auth, source: { kind: "own" } } : inheritedAuth(place, tree);
}

/** What a folder's own Auth tab inherits: what its parent folder, or else its collection, gives. */
export function inheritedByFolder(folder: Pick<CollectionFolder, "collectionId" | "parentId">, tree: AuthTree) {
  return inheritedAuth({ collectionId: folder.collectionId, folderId: folder.parentId }, tree);
}

/** The document whose authorisation a token is kept on: a tab's draft, a folder or a collection. */
export type AuthOwner =
  { kind: "tab"; tabId: string } | { kind: "folder"; id: string } | { kind: "collection"; id: string };

/** Where a resolved authorisation lives, for the tab that sends with it; null when nothing does. */
export function ownerOf(source: AuthSource, tabId: string): AuthOwner | null {
  switch (source.kind) {
    case "own":
      return { kind: "tab", tabId };
    case "folder":
    case "collection":
      return { kind: source.kind, id: source.id };
    case "nowhere":
      return null;
  }
}
