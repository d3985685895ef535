// What a run sends, in the order the tree shows it: the collection's
// requests, or those inside the folders asked for, each with the chain its
// scripts come from.
import type { Catalog, Collection, CollectionFolder, Environment, SavedRequest, Variable } from "../model/documents";
import { compareTreeSiblings } from "../workbench/ordering";
import { folderPath, IMPORTED_LEFT_OUT, runnableChain, scriptChainOf, trustStateOf } from "../workbench/scriptChain";
import type { ScriptOwner } from "../workbench/scriptFlow";

export interface RunItem {
  request: SavedRequest;
  chain: ScriptOwner[];
  /** "Users / Create user": the folders and the request's name. */
  path: string;
  /** Console lines the request's sends start with. */
  notes: string[];
}

export interface RunPlan {
  collection: Collection;
  items: RunItem[];
}

export type Planned<T> = { ok: true; value: T } | { ok: false; message: string };

/**
 * Where the run's scripts came from: a file named on the command line is the
 * user's own choice to run it; a workspace collection keeps the answer the
 * user gave about its imported scripts, and without one they are left out.
 */
export type ScriptSourceTrust = "file" | "workspace";

type Entry =
  | { kind: "folder"; sortKey: string; folder: CollectionFolder }
  | {
      kind: "request";
      sortKey: string;
      request: SavedRequest;
    };

function treeOrder(catalog: Pick<Catalog, "folders" | "requests">, collectionId: string): SavedRequest[] {
  const levels = new Map<string, Entry[]>();
  const push = (parent: string | null, entry: Entry) => {
    const key = parent ?? "";
    const level = levels.get(key);
    if (level) level.push(entry);
    else levels.set(key, [entry]);
  };
  for (const folder of catalog.folders)
    if (folder.collectionId === collectionId)
      push(folder.parentId, { kind: "folder", sortKey: folder.sortKey, folder });
  for (const request of catalog.requests)
    if (request.collectionId === collectionId)
      push(request.folderId, { kind: "request", sortKey: request.sortKey, request });
  for (const level of levels.values()) level.sort(compareTreeSiblings);
  const out: SavedRequest[] = [];
  const walked = new Set<string>();
  const walk = (parent: string | null) => {
    for (const entry of levels.get(parent ?? "") ?? []) {
      if (entry.kind === "request") out.push(entry.request);
      else if (!walked.has(entry.folder.id)) {
        walked.add(entry.folder.id);
        walk(entry.folder.id);
      }
    }
  };
  walk(null);
  return out;
}

/** The collection named or with that id; a name two collections share must be given as an id. */
export function findCollection(collections: readonly Collection[], wanted: string): Planned<Collection> {
  const byId = collections.find((collection) => collection.id === wanted);
  if (byId) return { ok: true, value: byId };
  const named = collections.filter((collection) => collection.name === wanted);
  if (named.length === 1) return { ok: true, value: named[0] as Collection };
  if (named.length > 1) {
    const ids = named.map((collection) => collection.id).join(", ");
    return { ok: false, message: `${named.length} collections are named “${wanted}”; give one of their ids: ${ids}.` };
  }
  return { ok: false, message: `No collection named “${wanted}” in the workspace.` };
}

/** The environment named or with that id. */
export function findEnvironment(environments: readonly Environment[], wanted: string): Planned<Environment> {
  const found =
    environments.find((environment) => environment.id === wanted) ??
    environments.find((environment) => environment.name === wanted);
  return found
    ? { ok: true, value: found }
    : { ok: false, message: `No environment named “${wanted}” in the workspace.` };
}

export interface PlanInput {
  catalog: Pick<Catalog, "collections" | "folders" | "requests">;
  collection: Collection;
  /** Folder names or ids; empty for the whole collection. */
  folders: readonly string[];
  trust: ScriptSourceTrust;
}

export function planRun({ catalog, collection, folders, trust }: PlanInput): Planned<RunPlan> {
  const own = catalog.folders.filter((folder) => folder.collectionId === collection.id);
  const chosen = new Set<string>();
  for (const wanted of folders) {
    const matches = own.filter((folder) => folder.id === wanted || folder.name === wanted);
    if (matches.length === 0) return { ok: false, message: `No folder named “${wanted}” in “${collection.name}”.` };
    for (const folder of matches) chosen.add(folder.id);
  }
  const items = treeOrder(catalog, collection.id).flatMap((request): RunItem[] => {
    const path = folderPath(own, request.folderId);
    if (chosen.size > 0 && !path.some((folder) => chosen.has(folder.id))) return [];
    const chain = scriptChainOf(catalog, request, request.id, request.name);
    const state = trust === "file" ? "run" : trustStateOf(collection, chain);
    return [
      {
        request,
        chain: runnableChain(chain, state === "run" ? "run" : "leave-out"),
        path: [...path.map((folder) => folder.name), request.name].join(" / "),
        notes: state === "run" ? [] : [IMPORTED_LEFT_OUT],
      },
    ];
  });
  return { ok: true, value: { collection, items } };
}

/** Items I, I+N, I+2N, … (I counted from 1), so N machines together run each request once. */
export function shardOf<T>(items: readonly T[], shard: { index: number; count: number } | undefined): T[] {
  if (!shard) return [...items];
  return items.filter((_, position) => position % shard.count === shard.index - 1);
}

export interface Override {
  key: string;
  value: string;
  /** Read from the process environment: kept out of reports like any secret. */
  secret: boolean;
}

/** The values given for the run, over the environment's own: a key given replaces one with the same key. */
export function withOverrides(variables: readonly Variable[], overrides: readonly Override[]): Variable[] {
  const out = variables.filter((variable) => !overrides.some((given) => given.key === variable.key));
  for (const { key, value, secret } of overrides) out.push({ key, value, enabled: true, secret });
  return out;
}

/**
 * The requests chosen for a run, in the order given (the window's checklist):
 * each id must be one of the planned requests.
 */
export function chosenOf(items: readonly RunItem[], requestIds: readonly string[]): Planned<RunItem[]> {
  if (requestIds.length === 0) return { ok: false, message: "No request is chosen to run." };
  const byId = new Map(items.map((item) => [item.request.id, item]));
  const chosen: RunItem[] = [];
  for (const id of requestIds) {
    const item = byId.get(id);
    if (!item) return { ok: false, message: "A request chosen to run is no longer in the collection or folder." };
    chosen.push(item);
  }
  return { ok: true, value: chosen };
}
