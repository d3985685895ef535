// What quick open offers and in which order, ranked by the command menu's
// fuzzy score, as the flat list of rows the list draws. Ranking is done here
// rather than inside the menu, so that every match is listed while only the
// rows in view are drawn.
import { methodShown } from "../../model/websocket";
import { defaultFilter } from "cmdk";
import type { Collection, CollectionFolder, SavedRequest } from "../../model/documents";
import { type CommandId, commandsIn } from "../frame/commands";

export type QuickOpenItem =
  | { kind: "command"; value: string; text: string; command: CommandId }
  /** `path`: the collection and the folders the item is in, as "Shop / Orders". */
  | { kind: "request"; value: string; text: string; request: SavedRequest; path: string }
  | { kind: "folder"; value: string; text: string; folder: CollectionFolder; path: string };

export const ACTIONS: readonly QuickOpenItem[] = commandsIn("quick-open").map((command) => ({
  kind: "command",
  value: `action:${command.id}`,
  text: command.label,
  command: command.id,
}));

const SEPARATOR = " / ";

/** Where each place is, by id: a collection's name, a folder's collection and folders down to it. */
export function placePaths(
  collections: readonly Collection[],
  folders: readonly CollectionFolder[],
): Map<string, string> {
  const paths = new Map<string, string>(collections.map((collection) => [collection.id, collection.name]));
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const pathOf = (folder: CollectionFolder, seen: Set<string>): string => {
    const known = paths.get(folder.id);
    if (known !== undefined) return known;
    const parent = folder.parentId === null ? undefined : byId.get(folder.parentId);
    // A parent cycle in a damaged catalog ends at the collection.
    const above =
      parent && !seen.has(parent.id) ? pathOf(parent, seen.add(folder.id)) : (paths.get(folder.collectionId) ?? "");
    const path = above === "" ? folder.name : `${above}${SEPARATOR}${folder.name}`;
    paths.set(folder.id, path);
    return path;
  };
  for (const folder of folders) pathOf(folder, new Set());
  return paths;
}

export function requestItems(
  workspaceId: string,
  collections: readonly Collection[],
  requests: readonly SavedRequest[],
  folders: readonly CollectionFolder[] = [],
): QuickOpenItem[] {
  const ownCollections = collections.filter((c) => c.workspaceId === workspaceId);
  const own = new Set(ownCollections.map((c) => c.id));
  const paths = placePaths(
    ownCollections,
    folders.filter((folder) => own.has(folder.collectionId)),
  );
  const pathOf = (collectionId: string, folderId: string | null) =>
    paths.get(folderId ?? collectionId) ?? paths.get(collectionId) ?? "";
  return requests
    .filter((request) => own.has(request.collectionId))
    .map((request) => ({
      kind: "request",
      value: `request:${request.id}`,
      text: `${request.name} ${methodShown(request)}`,
      request,
      path: pathOf(request.collectionId, request.folderId),
    }));
}

export function folderItems(
  workspaceId: string,
  collections: readonly Collection[],
  folders: readonly CollectionFolder[],
): QuickOpenItem[] {
  const ownCollections = collections.filter((c) => c.workspaceId === workspaceId);
  const own = new Set(ownCollections.map((c) => c.id));
  const ownFolders = folders.filter((folder) => own.has(folder.collectionId));
  const paths = placePaths(ownCollections, ownFolders);
  return ownFolders.map((folder) => {
    const path = paths.get(folder.id) ?? folder.name;
    // The place above the folder is what the row shows beside its name.
    const above = path.slice(0, Math.max(0, path.length - folder.name.length - SEPARATOR.length));
    return { kind: "folder", value: `folder:${folder.id}`, text: folder.name, folder, path: above };
  });
}

function ranked(items: readonly QuickOpenItem[], query: string): QuickOpenItem[] {
  if (query.trim() === "") return [...items];
  return items
    .map((item, order) => ({ item, order, score: defaultFilter(item.text, query) }))
    .filter((entry) => entry.score > 0)
    .sort((a, b) => b.score - a.score || a.order - b.order)
    .map((entry) => entry.item);
}

export interface QuickOpenGroups {
  actions: QuickOpenItem[];
  requests: QuickOpenItem[];
  folders: QuickOpenItem[];
}

export function rankQuickOpen(
  requests: readonly QuickOpenItem[],
  query: string,
  folders: readonly QuickOpenItem[] = [],
): QuickOpenGroups {
  return { actions: ranked(ACTIONS, query), requests: ranked(requests, query), folders: ranked(folders, query) };
}

export type QuickOpenRow = { kind: "heading"; text: string } | { kind: "item"; item: QuickOpenItem };

/** Each group with items under its heading; a group left empty is hidden. */
export function quickOpenRows(groups: QuickOpenGroups): QuickOpenRow[] {
  const rows: QuickOpenRow[] = [];
  for (const [text, items] of [
    ["Actions", groups.actions],
    ["Requests", groups.requests],
    ["Folders", groups.folders],
  ] as const) {
    if (items.length === 0) continue;
    rows.push({ kind: "heading", text });
    for (const item of items) rows.push({ kind: "item", item });
  }
  return rows;
}

/**
 * The item row reached from row `from`: `step` items on (negative: back).
 * One step wraps round at both ends, a longer move (a page) stops at the end;
 * "first" and "last" go to the ends. -1 when no row is an item.
 */
export function moveHighlight(rows: readonly QuickOpenRow[], from: number, step: number | "first" | "last"): number {
  const items = rows.flatMap((row, index) => (row.kind === "item" ? [index] : []));
  if (items.length === 0) return -1;
  if (step === "first") return items[0] ?? -1;
  if (step === "last") return items.at(-1) ?? -1;
  const at = items.indexOf(from);
  const start = at < 0 ? (step > 0 ? -1 : 0) : at;
  const to = start + step;
  const wrapped =
    Math.abs(step) === 1 ? (to + items.length) % items.length : Math.min(Math.max(to, 0), items.length - 1);
  return items[wrapped] ?? -1;
}
