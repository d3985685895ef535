// Where a request is kept: a collection that exists and, inside it, the top
// level or one of its folders. Nothing is saved anywhere else, so every saved
// request stays reachable from the tree.
import type { RequestDraft } from "../model/documents";
import type { WorkbenchState } from "./state";

export interface Place {
  collectionId: string;
  folderId: string | null;
}

type Catalog = Pick<WorkbenchState, "collections" | "folders">;

/** The place as given, with a folder that is not in the collection read as its top level; null without the collection. */
export function placeFor(catalog: Catalog, collectionId: string, folderId: string | null): Place | null {
  if (!catalog.collections.some((collection) => collection.id === collectionId)) return null;
  const inside = folderId !== null && catalog.folders.some((f) => f.id === folderId && f.collectionId === collectionId);
  return { collectionId, folderId: inside ? folderId : null };
}

/** Whether a request can be kept where it says it is. */
export function hasPlace(catalog: Catalog, request: Pick<RequestDraft, "collectionId" | "folderId">): boolean {
  const place = placeFor(catalog, request.collectionId, request.folderId);
  return place !== null && place.folderId === request.folderId;
}
