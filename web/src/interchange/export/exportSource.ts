// What an export reads from the workspace, and the order it writes items in.
import type { Collection, CollectionFolder, Environment, SavedRequest } from "../../model/documents";

export interface ExportSource {
  collection: Collection;
  /** The workspace's folders and requests; those of other collections are passed over. */
  folders: readonly CollectionFolder[];
  requests: readonly SavedRequest[];
  /** The current environment, for the defaults of server variables. */
  environment: Environment | null;
}

const locale = new Intl.Collator();

/** Sort key in character-code order (absent reads as empty), then name in the user's locale. */
export function compareForExport(a: { sortKey?: string; name: string }, b: { sortKey?: string; name: string }): number {
  const left = a.sortKey ?? "";
  const right = b.sortKey ?? "";
  if (left !== right) return left < right ? -1 : 1;
  return locale.compare(a.name, b.name);
}

/** Lists grouped under their parent id (null for the top), each sorted for export. */
export function groupByParent<T extends { sortKey?: string; name: string }>(
  items: readonly T[],
  parentOf: (item: T) => string | null,
): Map<string | null, T[]> {
  const groups = new Map<string | null, T[]>();
  for (const item of items) {
    const parent = parentOf(item);
    const group = groups.get(parent);
    if (group) group.push(item);
    else groups.set(parent, [item]);
  }
  for (const group of groups.values()) group.sort(compareForExport);
  return groups;
}

export function fileBaseName(collectionName: string): string {
  const name = collectionName
    .replace(/[^A-Za-z0-9_.-]+/g, "-")
    .replace(/^-/, "")
    .replace(/-$/, "");
  return name === "" ? "collection" : name;
}

export function postmanFileName(collectionName: string): string {
  return `${fileBaseName(collectionName)}.postman_collection.json`;
}

export function openApiFileName(collectionName: string): string {
  return `${fileBaseName(collectionName)}.openapi.json`;
}
