// The collections tree as a flat list of rows. Sorting happens once per change
// of the catalog (`indexTree`); collapsing only re-walks the sorted index
// (`treeRows`), so toggling a folder in a large workspace stays cheap.
import { methodShown } from "../../model/websocket";
import type { Collection, CollectionFolder, SavedRequest } from "../../model/documents";
import { compareLevelItems, type LevelItem } from "../../workbench/moves";
import { listedCollections } from "../../workbench/ordering";

export type TreeRowKind = "collection" | "folder" | "request";

export interface TreeRow {
  kind: TreeRowKind;
  id: string;
  name: string;
  depth: number;
  /** The collection the row belongs to (its own id for a collection). */
  collectionId: string;
  /** The folder that holds the row; null at a collection's top level and for a collection. */
  parentId: string | null;
  /** Collections and folders: their contents are shown. */
  expanded?: boolean;
  method?: string;
  deprecated?: boolean;
}

type TreeItem = LevelItem;

export interface TreeIndex {
  collections: Collection[];
  /** Sorted contents per level, keyed by `levelKey`. */
  levels: Map<string, TreeItem[]>;
}

function levelKey(collectionId: string, folderId: string | null): string {
  return `${collectionId}\u0000${folderId ?? ""}`;
}

function pushTo(levels: Map<string, TreeItem[]>, key: string, item: TreeItem): void {
  const level = levels.get(key);
  if (level) level.push(item);
  else levels.set(key, [item]);
}

export function indexTree(
  workspaceId: string,
  collections: readonly Collection[],
  folders: readonly CollectionFolder[],
  requests: readonly SavedRequest[],
): TreeIndex {
  const own = listedCollections(collections, workspaceId);
  const ids = new Set(own.map((collection) => collection.id));
  const levels = new Map<string, TreeItem[]>();
  for (const folder of folders) {
    if (ids.has(folder.collectionId))
      pushTo(levels, levelKey(folder.collectionId, folder.parentId), { kind: "folder", folder });
  }
  for (const request of requests) {
    if (ids.has(request.collectionId))
      pushTo(levels, levelKey(request.collectionId, request.folderId), { kind: "request", request });
  }
  // Array.prototype.sort is stable: equal keys of one kind keep the order of the state.
  for (const level of levels.values()) level.sort(compareLevelItems);
  return { collections: own, levels };
}

export function treeRows(index: TreeIndex, collapsed: readonly string[]): TreeRow[] {
  const closed = new Set(collapsed);
  const rows: TreeRow[] = [];
  // Folder ids already walked guard against a parent cycle in a damaged catalog.
  const walked = new Set<string>();
  const walk = (collectionId: string, folderId: string | null, depth: number): void => {
    for (const item of index.levels.get(levelKey(collectionId, folderId)) ?? []) {
      if (item.kind === "request") {
        const { request } = item;
        rows.push({
          kind: "request",
          id: request.id,
          name: request.name,
          depth,
          collectionId,
          parentId: folderId,
          method: methodShown(request),
          deprecated: request.deprecated === true,
        });
        continue;
      }
      const { folder } = item;
      if (walked.has(folder.id)) continue;
      walked.add(folder.id);
      const expanded = !closed.has(folder.id);
      rows.push({
        kind: "folder",
        id: folder.id,
        name: folder.name,
        depth,
        collectionId,
        parentId: folderId,
        expanded,
      });
      if (expanded) walk(collectionId, folder.id, depth + 1);
    }
  };
  for (const collection of index.collections) {
    const expanded = !closed.has(collection.id);
    rows.push({
      kind: "collection",
      id: collection.id,
      name: collection.name,
      depth: 0,
      collectionId: collection.id,
      parentId: null,
      expanded,
    });
    if (expanded) walk(collection.id, null, 1);
  }
  return rows;
}

/** Left padding of a row in pixels. */
export function rowIndent(depth: number): number {
  return 6 + 14 * depth;
}
