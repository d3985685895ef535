// Where a send's scripts come from in the workspace, and which of them may
// run: scripts that arrived with an imported collection wait for the user to
// allow them; scripts the user wrote run without asking.
import type { Collection, CollectionFolder, RequestDraft, ScriptPhase, Scripts } from "../model/documents";
import type { ScriptOwner } from "./scriptFlow";
import type { WorkbenchState } from "./state";

/** The folder and its parents, outermost first; a damaged parent chain ends where it loops. */
export function folderPath(folders: readonly CollectionFolder[], folderId: string | null): CollectionFolder[] {
  const path: CollectionFolder[] = [];
  const seen = new Set<string>();
  for (let id = folderId; id !== null && !seen.has(id); ) {
    seen.add(id);
    const folder = folders.find((candidate) => candidate.id === id);
    if (!folder) break;
    path.unshift(folder);
    id = folder.parentId;
  }
  return path;
}

/** The collection, the draft's folders and the draft itself, each with its scripts. */
export function scriptChainOf(
  state: Pick<WorkbenchState, "collections" | "folders">,
  draft: RequestDraft,
  requestId: string,
  requestName: string,
): ScriptOwner[] {
  const chain: ScriptOwner[] = [];
  const collection = state.collections.find((candidate) => candidate.id === draft.collectionId);
  if (collection)
    chain.push({ kind: "collection", id: collection.id, name: collection.name, scripts: collection.scripts });
  for (const folder of folderPath(state.folders, draft.folderId)) {
    if (folder.collectionId === draft.collectionId)
      chain.push({ kind: "folder", id: folder.id, name: folder.name, scripts: folder.scripts });
  }
  chain.push({ kind: "request", id: requestId, name: requestName, scripts: draft.scripts });
  return chain;
}

const PHASES: readonly ScriptPhase[] = ["preRequest", "postResponse"];

function withoutImported(scripts: Scripts | undefined): Scripts | undefined {
  if (!scripts) return scripts;
  const kept: Scripts = {};
  for (const phase of PHASES) {
    const script = scripts[phase];
    if (script && script.imported !== true) kept[phase] = script;
  }
  return kept;
}

export function hasImportedScripts(chain: readonly ScriptOwner[]): boolean {
  return chain.some((owner) =>
    PHASES.some((phase) => {
      const script = owner.scripts?.[phase];
      return script?.imported === true && script.source.trim() !== "";
    }),
  );
}

export type TrustState = "run" | "ask" | "leave-out";

/** What to do with the imported scripts of a chain in this collection. */
export function trustStateOf(collection: Collection | undefined, chain: readonly ScriptOwner[]): TrustState {
  if (!hasImportedScripts(chain) || collection?.scriptTrust === "allowed") return "run";
  return collection?.scriptTrust === "denied" ? "leave-out" : "ask";
}

export const IMPORTED_LEFT_OUT =
  "Scripts that came with this collection were not run. You can allow them in the collection's settings.";

/** The chain with the scripts that may not run taken out. */
export function runnableChain(chain: readonly ScriptOwner[], trust: TrustState): ScriptOwner[] {
  if (trust === "run") return [...chain];
  return chain.map((owner) => ({ ...owner, scripts: withoutImported(owner.scripts) }));
}

/** One script of a collection, as the trust prompt lists it. */
export interface ListedScript {
  owner: string;
  phase: ScriptPhase;
  lines: number;
}

/** Every imported script of the collection, its own and those of its folders and requests, in tree order. */
export function importedScriptsOf(
  state: Pick<WorkbenchState, "collections" | "folders" | "requests">,
  collectionId: string,
): ListedScript[] {
  const owners: { name: string; scripts?: Scripts }[] = [];
  const collection = state.collections.find((candidate) => candidate.id === collectionId);
  if (collection) owners.push(collection);
  owners.push(...state.folders.filter((folder) => folder.collectionId === collectionId));
  owners.push(...state.requests.filter((request) => request.collectionId === collectionId));
  return owners.flatMap((owner) =>
    PHASES.flatMap((phase) => {
      const script = owner.scripts?.[phase];
      if (script?.imported !== true || script.source.trim() === "") return [];
      return [{ owner: owner.name, phase, lines: script.source.split("\n").length }];
    }),
  );
}
