// The rows of the place picker: the current workspace's collections and their
// folders in tree order, all expanded.
import type { Collection, CollectionFolder } from "../../model/documents";
import { folderAndDescendants } from "../../workbench/copies";
import { indexTree, treeRows } from "../sidebar/treeRows";
import type { PlaceRow } from "./PlacePicker";

export function placeRows(
  workspaceId: string,
  collections: readonly Collection[],
  folders: readonly CollectionFolder[],
  /** A folder being moved: it and what lies below it are no place for it. */
  movingFolderId: string | null = null,
): PlaceRow[] {
  const excluded = movingFolderId === null ? new Set<string>() : folderAndDescendants(folders, movingFolderId);
  const rows: PlaceRow[] = [];
  for (const row of treeRows(indexTree(workspaceId, collections, folders, []), [])) {
    if (row.kind === "request" || excluded.has(row.id)) continue;
    rows.push({ kind: row.kind, id: row.id, name: row.name, depth: row.depth, collectionId: row.collectionId });
  }
  return rows;
}
