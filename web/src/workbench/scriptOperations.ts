// Operations on scripts and the scopes around them: editing a collection's,
// a folder's or the active request's scripts, the collection's choice about
// imported scripts, the globals, showing a script at a line, and starting the
// script helper before it is first needed.
import type { ScriptPhase, Scripts, ScriptTrust, Variable } from "../model/documents";
import type { NativeCall } from "./nativeCall";
import type { OperationDeps } from "./operationDeps";
import type { OwnerKind } from "./scriptFlow";
import type { Sender, TrustAnswer } from "./sending";
import { activeTabOf, type ScriptFocus, type WorkbenchState } from "./state";

/**
 * The scripts with one phase's text replaced. A script the user edits is
 * theirs from then on: it runs without asking, like one they wrote.
 */
export function withScript(scripts: Scripts | undefined, phase: ScriptPhase, source: string): Scripts {
  const next: Scripts = { ...scripts };
  if (source === "") delete next[phase];
  else next[phase] = { source };
  return next;
}

function holdsScripts(owner: { scripts?: Scripts }): boolean {
  return Object.values(owner.scripts ?? {}).some((script) => script !== undefined && script.source.trim() !== "");
}

/** Whether any collection, folder, request or open draft holds a script. */
export function workspaceHasScripts(
  state: Pick<WorkbenchState, "collections" | "folders" | "requests" | "tabs">,
): boolean {
  const { collections, folders, requests, tabs } = state;
  return [...collections, ...folders, ...requests, ...tabs.map((tab) => tab.draft)].some(holdsScripts);
}

export function createScriptOperations({ store }: OperationDeps, sender: Sender, native: NativeCall) {
  const { dispatch, getState } = store;
  let prepared = false;
  let serial = 0;

  /** Starts the script helper once per session; a failure shows when a script runs. */
  function prepareScripts() {
    if (prepared) return;
    prepared = true;
    native("PrepareScripts", []).catch(() => {
      prepared = false;
    });
  }

  return {
    prepareScripts,
    /** Starts the helper as soon as the workspace holds a script: when it is entered, or by an import. */
    prepareIfScripts(state: WorkbenchState) {
      if (!prepared && workspaceHasScripts(state)) prepareScripts();
    },
    setScript(owner: OwnerKind, ownerId: string, phase: ScriptPhase, source: string) {
      const state = getState();
      if (owner === "collection") {
        const collection = state.collections.find((candidate) => candidate.id === ownerId);
        if (collection) {
          const scripts = withScript(collection.scripts, phase, source);
          dispatch({ type: "collection-upsert", collection: { ...collection, scripts } });
        }
      } else if (owner === "folder") {
        const folder = state.folders.find((candidate) => candidate.id === ownerId);
        if (folder)
          dispatch({
            type: "folder-upsert",
            folder: { ...folder, scripts: withScript(folder.scripts, phase, source) },
          });
      } else {
        const tab = activeTabOf(state);
        if (tab)
          dispatch({
            type: "patch-draft",
            tabId: tab.id,
            patch: { scripts: withScript(tab.draft.scripts, phase, source) },
          });
      }
    },
    setScriptTrust(collectionId: string, scriptTrust: ScriptTrust) {
      const collection = getState().collections.find((candidate) => candidate.id === collectionId);
      if (collection && collection.scriptTrust !== scriptTrust) {
        dispatch({ type: "collection-upsert", collection: { ...collection, scriptTrust } });
      }
    },
    answerTrust: (answer: TrustAnswer) => sender.answerTrust(answer),
    setGlobals(variables: Variable[]) {
      const { workspaceId } = getState();
      if (workspaceId !== "") dispatch({ type: "globals-variables", workspaceId, variables });
    },
    /** Shows the script at the place; a request's script is shown in the active tab. */
    focusScript(focus: Omit<ScriptFocus, "serial"> | null) {
      serial += 1;
      dispatch({ type: "script-focus", focus: focus === null ? null : { ...focus, serial } });
    },
  };
}
