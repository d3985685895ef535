// Moving collections, folders and requests in the tree: where an item lands,
// the sort key it gets there and the documents that change. A move gives the
// new versions of every document it touches; the current versions are its undo.
import type { Collection, CollectionFolder, SavedRequest } from "../model/documents";
import { folderAndDescendants } from "./copies";
import { compareListed, compareTreeSiblings, KEY_ALPHABET, keyBetween, MAX_KEY_LENGTH } from "./ordering";
import type { WorkbenchState } from "./state";

export type ItemKind = "collection" | "folder" | "request";

export interface ItemRef {
  kind: ItemKind;
  id: string;
}

/** Inside a collection, at its top level or in a folder, before a sibling or (none) at the end. */
export interface MoveTarget {
  collectionId: string;
  folderId: string | null;
  beforeId: string | null;
}

export interface CatalogChange {
  collections: Collection[];
  folders: CollectionFolder[];
  requests: SavedRequest[];
}

type Catalog = Pick<WorkbenchState, "collections" | "folders" | "requests" | "workspaceId">;

export type LevelItem = { kind: "folder"; folder: CollectionFolder } | { kind: "request"; request: SavedRequest };

export function levelItemKey(item: LevelItem): string {
  return item.kind === "folder" ? item.folder.sortKey : item.request.sortKey;
}

export function levelItemId(item: LevelItem): string {
  return item.kind === "folder" ? item.folder.id : item.request.id;
}

/** The tree's order inside a level: by key, then folders before requests; the sort is stable for the rest. */
export function compareLevelItems(a: LevelItem, b: LevelItem): number {
  return compareTreeSiblings({ kind: a.kind, sortKey: levelItemKey(a) }, { kind: b.kind, sortKey: levelItemKey(b) });
}

/** The folders and requests of one level, in tree order. */
export function levelItems(catalog: Catalog, collectionId: string, folderId: string | null): LevelItem[] {
  const items: LevelItem[] = [];
  for (const folder of catalog.folders)
    if (folder.collectionId === collectionId && folder.parentId === folderId) items.push({ kind: "folder", folder });
  for (const request of catalog.requests)
    if (request.collectionId === collectionId && request.folderId === folderId)
      items.push({ kind: "request", request });
  return items.sort(compareLevelItems);
}

function inAlphabet(key: string): boolean {
  for (const char of key) if (!KEY_ALPHABET.includes(char)) return false;
  return true;
}

/** A key strictly after `low` (none: the start) and before `high` (none: the end), or null when none can be made. */
export function keyForPlace(low: string | null, high: string | null): string | null {
  let key: string;
  if (low !== null && low !== "") key = keyBetween(low, high);
  else if (high === null) key = keyBetween("", null);
  else key = keyBefore(high);
  const fits = (low === null || key > low) && (high === null || key < high) && key.length <= MAX_KEY_LENGTH;
  return fits && key !== "" ? key : null;
}

/** A key before `high`: half way down the alphabet from its first character. */
function keyBefore(high: string): string {
  const first = KEY_ALPHABET.indexOf(high.charAt(0));
  if (first > 0) return KEY_ALPHABET.charAt(Math.floor(first / 2));
  // Below the alphabet's first character only the empty key sorts, and that means none.
  return first === 0 && high.length > 1 && inAlphabet(high) ? high.charAt(0) : "";
}

/** `count` keys in order, spread evenly, all of one length. */
export function spreadKeys(count: number): string[] {
  const base = KEY_ALPHABET.length;
  let width = 1;
  while (base ** width < (count + 1) * 2) width += 1;
  const span = base ** width;
  const keys: string[] = [];
  for (let i = 1; i <= count; i += 1) {
    let value = Math.floor((i * span) / (count + 1));
    let key = "";
    for (let digit = 0; digit < width; digit += 1) {
      key = KEY_ALPHABET.charAt(value % base) + key;
      value = Math.floor(value / base);
    }
    keys.push(key);
  }
  return keys;
}

interface Keyed {
  id: string;
  sortKey?: string;
}

/**
 * The keys for a list in its new order with `movedId` at `at`: one new key
 * for the moved item when one fits between its neighbours, else fresh keys
 * for the whole list. Gives the ids whose keys change.
 */
function placeInList(others: readonly Keyed[], movedId: string, at: number): Map<string, string> {
  const low = at > 0 ? (others[at - 1]?.sortKey ?? "") : null;
  const high = at < others.length ? (others[at]?.sortKey ?? "") : null;
  const key = keyForPlace(low, high);
  if (key !== null) return new Map([[movedId, key]]);
  const order = [...others.slice(0, at).map((item) => item.id), movedId, ...others.slice(at).map((item) => item.id)];
  const keys = spreadKeys(order.length);
  return new Map(order.map((id, index) => [id, keys[index] as string]));
}

function folderOf(catalog: Catalog, id: string | null): CollectionFolder | undefined {
  return id === null ? undefined : catalog.folders.find((folder) => folder.id === id);
}

function targetIsValid(catalog: Catalog, target: MoveTarget): boolean {
  if (!catalog.collections.some((c) => c.id === target.collectionId)) return false;
  if (target.folderId === null) return true;
  return folderOf(catalog, target.folderId)?.collectionId === target.collectionId;
}

/** The documents a move of a folder or a request changes, or null when it cannot be made or changes nothing. */
export function planMove(catalog: Catalog, item: ItemRef, target: MoveTarget): CatalogChange | null {
  if (item.kind === "collection" || !targetIsValid(catalog, target) || target.beforeId === item.id) return null;
  const subtree = item.kind === "folder" ? folderAndDescendants(catalog.folders, item.id) : new Set<string>();
  if (item.kind === "folder" && target.folderId !== null && subtree.has(target.folderId)) return null;
  const moved =
    item.kind === "folder"
      ? catalog.folders.find((folder) => folder.id === item.id)
      : catalog.requests.find((request) => request.id === item.id);
  if (!moved) return null;

  const others = levelItems(catalog, target.collectionId, target.folderId).filter(
    (entry) => levelItemId(entry) !== item.id,
  );
  const beforeAt = target.beforeId === null ? -1 : others.findIndex((entry) => levelItemId(entry) === target.beforeId);
  const at = beforeAt < 0 ? others.length : beforeAt;
  const keyed = others.map((entry) => ({ id: levelItemId(entry), sortKey: levelItemKey(entry) }));
  const keys = placeInList(keyed, item.id, at);

  const folders: CollectionFolder[] = [];
  const requests: SavedRequest[] = [];
  const movesCollection = "collectionId" in moved && moved.collectionId !== target.collectionId;
  for (const folder of catalog.folders) {
    const key = keys.get(folder.id);
    if (folder.id === item.id) {
      folders.push({
        ...folder,
        collectionId: target.collectionId,
        parentId: target.folderId,
        sortKey: key ?? folder.sortKey,
      });
    } else if (movesCollection && subtree.has(folder.id)) {
      folders.push({ ...folder, collectionId: target.collectionId });
    } else if (key !== undefined && key !== folder.sortKey) {
      folders.push({ ...folder, sortKey: key });
    }
  }
  for (const request of catalog.requests) {
    const key = keys.get(request.id);
    if (request.id === item.id) {
      requests.push({
        ...request,
        collectionId: target.collectionId,
        folderId: target.folderId,
        sortKey: key ?? request.sortKey,
      });
    } else if (request.folderId !== null && subtree.has(request.folderId)) {
      if (movesCollection) requests.push({ ...request, collectionId: target.collectionId });
    } else if (key !== undefined && key !== request.sortKey) {
      requests.push({ ...request, sortKey: key });
    }
  }
  return { collections: [], folders, requests };
}

/** The collections' new keys for a collection moved before another (none: to the end). */
export function planCollectionMove(catalog: Catalog, id: string, beforeId: string | null): CatalogChange | null {
  if (id === beforeId) return null;
  const listed = catalog.collections
    .filter((collection) => collection.workspaceId === catalog.workspaceId)
    .sort(compareListed);
  const moved = listed.find((collection) => collection.id === id);
  if (!moved) return null;
  const others = listed.filter((collection) => collection.id !== id);
  const beforeAt = beforeId === null ? -1 : others.findIndex((collection) => collection.id === beforeId);
  const keys = placeInList(others, id, beforeAt < 0 ? others.length : beforeAt);
  const collections = listed.flatMap((collection) => {
    const key = keys.get(collection.id);
    return key !== undefined && key !== collection.sortKey ? [{ ...collection, sortKey: key }] : [];
  });
  return collections.length === 0 ? null : { collections, folders: [], requests: [] };
}

/** The documents of the catalog with the ids the change names, as they stand now: what undoes it. */
export function currentVersions(catalog: Catalog, change: CatalogChange): CatalogChange {
  const pick = <T extends { id: string }>(list: readonly T[], changed: readonly T[]) => {
    const ids = new Set(changed.map((document) => document.id));
    return list.filter((document) => ids.has(document.id));
  };
  return {
    collections: pick(catalog.collections, change.collections),
    folders: pick(catalog.folders, change.folders),
    requests: pick(catalog.requests, change.requests),
  };
}
