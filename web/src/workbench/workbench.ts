// One running workbench: the store, every operation the views call, the
// start sequence and, once entered, the save queue.
import { startBodyKeeping } from "./bodyKeeping";
import { createCatalogOperations } from "./catalogOperations";
import type { Variable } from "../model/documents";
import type { TransportSettings } from "../model/transport";
import { createTabIds, randomUuid, type UuidSource } from "../model/ids";
import type { InterchangeReaders } from "./interchangeSeams";
import type { NativeCall } from "./nativeCall";
import { DAMAGE_NOTICE_ID, DAMAGE_SENTENCE, type Notify } from "./notices";
import { type LoadedSnapshot, loadWorkspace } from "./persistence";
import { ENTERED_SAVE_DELAY_MS, type Persistence, startPersistence } from "./persistenceTrigger";
import { writePanelOpen } from "../native/storage";
import { createRunOperations } from "./runOperations";
import { createSaveQueue } from "./saveQueue";
import { type HistoryReading, startHistoryReading, type WhenIdle } from "./historyReading";
import { createScriptOperations } from "./scriptOperations";
import { createSchemaOperations } from "./schemaOperations";
import type { SendCall } from "./sendDraft";
import { createSender } from "./sending";
import { createSocketOperations } from "./socket/socketOperations";
import { enteredAsStored, enterGuest } from "./session";
import { type StartResult, runStart } from "./startup";
import type { MobilePane, Mode, WorkbenchState } from "./state";
import { createWorkbenchStore, type WorkbenchStore } from "./store";
import { createTabOperations } from "./tabOperations";
import { createTokenOperations } from "./tokenOperations";

export interface WorkbenchDeps<A = unknown> {
  native: NativeCall;
  notify: Notify;
  readers: InterchangeReaders;
  /** The account check run beside Load at start; its failure never fails the start. */
  checkAccount: () => Promise<A | null>;
  storage: Pick<Storage, "setItem"> | null;
  /** The time limit of each script, from the settings; the core's default when it gives none. */
  scriptTimeLimitMs?: () => number | undefined;
  now?: () => number;
  uuid?: UuidSource;
  /** When the page is idle enough to read the history; the browser's idle callback by default. */
  whenIdle?: WhenIdle;
}

export function createWorkbench<A = unknown>(deps: WorkbenchDeps<A>, initial: WorkbenchState) {
  const store: WorkbenchStore = createWorkbenchStore(initial);
  const { dispatch, getState } = store;
  const now = deps.now ?? Date.now;
  const uuid = deps.uuid ?? randomUuid;
  const nextTabId = createTabIds();
  const saveQueue = createSaveQueue(deps.native);
  const send: SendCall = (request, signal, onTransfer) =>
    deps.native("Send", [request], signal, {
      onEvent: (event) => onTransfer?.(event),
    });
  const tokens = createTokenOperations({ store, native: deps.native, now });
  const sender = createSender({
    store,
    now,
    uuid,
    tokens,
    send,
    runScript: (job, signal) => deps.native("RunScript", [job], signal),
    ...(deps.scriptTimeLimitMs ? { scriptTimeLimitMs: deps.scriptTimeLimitMs } : {}),
  });
  const operationDeps = { store, now, uuid, nextTabId, notify: deps.notify, readers: deps.readers };
  const scriptOperations = createScriptOperations(operationDeps, sender, deps.native);
  const socketOperations = createSocketOperations({ store, native: deps.native, uuid, now, tokens });
  const tabOperations = createTabOperations(operationDeps, sender);
  const stops: Array<() => void> = [];

  stops.push(
    store.subscribe((next, previous) => {
      if (next.panelOpen !== previous.panelOpen) writePanelOpen(deps.storage, next.panelOpen);
    }),
  );

  let persistence: Persistence | null = null;
  let historyReading: HistoryReading | null = null;
  function enterGuestOnce(loaded: LoadedSnapshot, droppedLocked = false): void {
    if (persistence) return;
    enterGuest(loaded, { dispatch, nextTabId });
    // The helper takes a moment to start: a workspace that has scripts, or comes to have some (an import),
    // gets it ready before the first send. A script typed into a draft starts it when its editor opens.
    scriptOperations.prepareIfScripts(getState());
    stops.push(
      store.subscribe((next, previous) => {
        const { collections, folders, requests } = previous;
        if (next.collections !== collections || next.folders !== folders || next.requests !== requests)
          scriptOperations.prepareIfScripts(next);
      }),
    );
    stops.push(startBodyKeeping(store, deps.native));
    if (loaded.damaged) deps.notify({ kind: "error", id: DAMAGE_NOTICE_ID, title: DAMAGE_SENTENCE });
    if (loaded.historyPending) {
      const reading = startHistoryReading(store, deps.native, deps.notify, deps.whenIdle);
      historyReading = reading;
      stops.push(reading.stop);
    }
    // Secrets removed on the user's word must leave the store at once; a state
    // as entered that the store already holds needs no save (at 10 MB it would
    // cost the core and the page a whole workspace's worth of work and memory).
    const enteredDelay = droppedLocked ? 0 : enteredAsStored(loaded, getState()) ? null : ENTERED_SAVE_DELAY_MS;
    persistence = startPersistence(store, saveQueue, deps.notify, enteredDelay);
    stops.push(persistence.stop);
  }

  async function start(dropLocked = false): Promise<StartResult<A>> {
    const result = await runStart(
      { load: (drop) => loadWorkspace(deps.native, drop), checkAccount: deps.checkAccount },
      dropLocked,
    );
    if (result.ok) enterGuestOnce(result.loaded, dropLocked);
    return result;
  }

  const operations = {
    setMode: (mode: Mode) => dispatch({ type: "mode", mode }),
    setEnvironment: (environmentId: string) => dispatch({ type: "environment", environmentId }),
    setPanel: (open: boolean) => dispatch({ type: "panel", open }),
    setMobilePane: (pane: MobilePane) => dispatch({ type: "mobile", pane }),
    toggleCollapsed: (id: string) => dispatch({ type: "toggle-collapsed", id }),
    revealSecret: (key: string | null) => dispatch({ type: "reveal", key }),
    setPalette: (open: boolean) => dispatch({ type: "palette", open }),
    setShortcuts: (open: boolean) => dispatch({ type: "shortcuts", open }),
    setImport: (open: boolean) => dispatch({ type: "import", open }),
    removeHistory: (ids: readonly string[]) => dispatch({ type: "history-remove", ids }),
    setTransport: (change: Partial<TransportSettings>) =>
      dispatch({ type: "transport", settings: { ...getState().transport, ...change } }),
    setVariables(variables: Variable[]) {
      const { environmentId } = getState();
      if (environmentId !== "") dispatch({ type: "env-variables", environmentId, variables });
    },
    ...tabOperations,
    closeTabs(tabIds: readonly string[]) {
      socketOperations.dropSocketTabs(tabIds);
      tabOperations.closeTabs(tabIds);
    },
    ...socketOperations,
    ...createCatalogOperations(operationDeps),
    ...scriptOperations,
    getNewToken: tokens.getNewToken,
    ...createSchemaOperations(store, send),
    ...createRunOperations(operationDeps, deps.native),
    enterGuest: enterGuestOnce,
  };

  return {
    store,
    operations,
    start,
    /** Before the window closes: saves what waits; true when saved, or when nothing was entered to save. */
    flushSaves: async () => {
      // Entries sent before the history was read are saved only with it: read it first.
      if (getState().historyPending && getState().history.length > 0) await historyReading?.readNow();
      return (await persistence?.flush()) ?? true;
    },
    dispose() {
      for (const stop of stops.splice(0)) stop();
    },
  };
}

export type Workbench = ReturnType<typeof createWorkbench>;
export type WorkbenchOperations = Workbench["operations"];
