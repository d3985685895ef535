// Where a row dragged over another lands: before it, after it, or inside a
// collection or folder. Pure, so the tree's drag handling stays a thin shell.
import { type ItemRef, levelItemId, levelItems, type MoveTarget } from "../../workbench/moves";
import { listedCollections } from "../../workbench/ordering";
import type { WorkbenchState } from "../../workbench/state";
import type { TreeRow } from "./treeRows";

export type DropPosition = "before" | "after" | "inside";

type Catalog = Pick<WorkbenchState, "collections" | "folders" | "requests" | "workspaceId">;

/** The part of the row the pointer is over: its top and bottom quarters are edges; a request row has no middle. */
export function dropPosition(row: Pick<TreeRow, "kind">, offsetY: number, height: number): DropPosition {
  const share = height > 0 ? offsetY / height : 0.5;
  if (row.kind === "request") return share < 0.5 ? "before" : "after";
  if (share < 0.25) return "before";
  if (share > 0.75) return "after";
  return "inside";
}

function nextSiblingId(catalog: Catalog, row: TreeRow): string | null {
  const level = levelItems(catalog, row.collectionId, row.parentId);
  const at = level.findIndex((item) => levelItemId(item) === row.id);
  const next = at < 0 ? undefined : level[at + 1];
  return next ? levelItemId(next) : null;
}

/** The move a drop makes, or null where the dragged item cannot go. */
export function dropTarget(
  catalog: Catalog,
  dragged: ItemRef,
  over: TreeRow,
  position: DropPosition,
): MoveTarget | null {
  if (dragged.id === over.id) return null;
  if (dragged.kind === "collection") {
    if (over.kind !== "collection") return null;
    if (position === "before") return { collectionId: over.id, folderId: null, beforeId: over.id };
    const listed = listedCollections(catalog.collections, catalog.workspaceId);
    const next = listed[listed.findIndex((collection) => collection.id === over.id) + 1];
    return { collectionId: over.id, folderId: null, beforeId: next?.id ?? null };
  }
  if (over.kind === "collection") return { collectionId: over.id, folderId: null, beforeId: null };
  if (over.kind === "folder" && position === "inside")
    return { collectionId: over.collectionId, folderId: over.id, beforeId: null };
  const beforeId = position === "before" ? over.id : nextSiblingId(catalog, over);
  return { collectionId: over.collectionId, folderId: over.parentId, beforeId };
}
