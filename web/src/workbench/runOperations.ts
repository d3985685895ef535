// Starting, pausing and stopping a collection run in the core's runner, and
// the runner panel. Each event the core posts goes into the state as it
// comes; the answer ends the run.
import { messageOf } from "../native/errors";
import { newId } from "../model/ids";
import type { NativeCall } from "./nativeCall";
import { firstCollectionOf, type OperationDeps } from "./operationDeps";
import { savedSnapshotOf, workspaceRecordOf } from "./persistence";
import type { RunEvent, RunScopeChange, RunSummary } from "./runRecords";
import { isGoing, type LiveRun } from "./runState";
import { folderPath } from "./scriptChain";

/** What the run dialog asks for. */
export interface RunChoices {
  collectionId: string;
  folderId: string | null;
  environmentId: string | null;
  /** Null: one, or as many as the data file has rows. */
  iterations: number | null;
  dataFile: string | null;
  delayMs: number;
  bail: boolean;
  keepChanges: boolean;
  /** The checklist: the requests to run, in order. */
  requests: { id: string; name: string }[];
}

export function createRunOperations({ store, now, uuid, notify }: OperationDeps, native: NativeCall) {
  const { dispatch, getState } = store;

  function targetName(collectionId: string, folderId: string | null): { collection: string; target: string } {
    const state = getState();
    const collection = state.collections.find((c) => c.id === collectionId)?.name ?? "";
    const folders = folderPath(
      state.folders.filter((folder) => folder.collectionId === collectionId),
      folderId,
    );
    return { collection, target: [collection, ...folders.map((folder) => folder.name)].join(" / ") };
  }

  async function startRun(choices: RunChoices): Promise<void> {
    const live = getState().liveRun;
    if (live && isGoing(live)) return;
    const runId = newId("run", uuid);
    const names = targetName(choices.collectionId, choices.folderId);
    const run: LiveRun = {
      id: runId,
      collectionId: choices.collectionId,
      folderId: choices.folderId,
      ...names,
      startedAt: now(),
      iterations: choices.iterations ?? 1,
      results: [],
      summary: null,
      stopped: null,
      truncated: false,
      status: "running",
      environmentId: choices.environmentId,
      total: choices.requests.length * (choices.iterations ?? 1),
      order: choices.requests,
      error: null,
    };
    dispatch({ type: "run-start", run });
    try {
      const answer = await native(
        "RunCollection",
        [
          {
            runId,
            workspace: workspaceRecordOf(savedSnapshotOf(getState())),
            collection: choices.collectionId,
            folder: choices.folderId,
            environment: choices.environmentId,
            requests: choices.requests.map((request) => request.id),
            iterations: choices.iterations,
            dataFile: choices.dataFile,
            delayMs: choices.delayMs,
            bail: choices.bail,
            keepChanges: choices.keepChanges,
          },
        ],
        undefined,
        {
          onEvent: (event) => {
            // The core's runner writes its RunEvents as they are.
            if (event.event === "run") dispatch({ type: "run-event", runId, event: event.data as RunEvent });
          },
        },
      );
      dispatch({
        type: "run-end",
        runId,
        summary: answer.summary as RunSummary,
        stopped: answer.stopped,
        ...(choices.keepChanges && answer.changes ? { changes: answer.changes as RunScopeChange[] } : {}),
      });
    } catch (failure) {
      dispatch({ type: "run-fail", runId, message: messageOf(failure, "The run could not start.") });
    }
  }

  function liveId(): string | null {
    return getState().liveRun?.id ?? null;
  }

  return {
    openRunner: (collectionId: string, folderId: string | null = null) =>
      dispatch({ type: "runner-open", collectionId, folderId }),
    /** The collection or folder picked out in the tree, else the active tab's collection, else the first one. */
    openRunnerForSelection() {
      const state = getState();
      const folder = state.folders.find((f) => f.id === state.selectedTreeId);
      const tabCollection = state.tabs.find((tab) => tab.id === state.activeTabId)?.draft.collectionId;
      const known = (id: string | null | undefined) => state.collections.find((c) => c.id === id)?.id;
      const collectionId =
        folder?.collectionId ?? known(state.selectedTreeId) ?? known(tabCollection) ?? firstCollectionOf(state)?.id;
      if (collectionId) dispatch({ type: "runner-open", collectionId, folderId: folder?.id ?? null });
      else notify({ kind: "info", title: "There is no collection to run." });
    },
    closeRunner: () => dispatch({ type: "runner-close" }),
    showRun: (runId: string | null) => dispatch({ type: "runner-show", runId }),
    startRun,
    async pauseRun(paused: boolean): Promise<void> {
      const runId = liveId();
      if (runId === null) return;
      dispatch({ type: "run-pause", runId, paused });
      await native("PauseRun", [runId, paused]).catch(() => false);
    },
    async stopRun(): Promise<void> {
      const runId = liveId();
      if (runId === null) return;
      dispatch({ type: "run-stop", runId });
      await native("StopRun", [runId]).catch(() => false);
    },
    /** The open panel for a data file: its path, or null when it was cancelled. */
    chooseDataFile: () => native("ChooseFile", []),
  };
}
