// The workspace as it crosses the bridge: what Load gives the workbench and
// what the workbench hands to Save.
import type { Workspace } from "../model/bridgeRecords";
import type { Catalog, HistoryEntry, StoredTab } from "../model/documents";
import { type TransportSettings, transportSettingsOf } from "../model/transport";
import type { NativeCall } from "./nativeCall";
import type { WorkbenchState } from "./state";

export interface LoadedSnapshot extends Catalog {
  /** Load left the history out: it is to be read with LoadHistory, and `history` is empty. */
  historyPending: boolean;
  samplesSeeded: boolean;
  previousTabs: StoredTab[];
  /** How many tabs were stored, the ones left behind for want of a draft too. */
  storedTabCount: number;
  previousActiveTabId: string | null;
  previousEnvironmentId: string;
  /** The stored files were damaged; what could be read was. */
  damaged: boolean;
  transport: TransportSettings;
  /** The store holds a transport settings document (a workspace saved before them has none). */
  transportStored: boolean;
}

export interface SavedSnapshot extends Catalog {
  /** The stored history was not read yet: the save leaves it as stored, whatever `history` holds. */
  historyPending: boolean;
  samplesSeeded: boolean;
  tabs: StoredTab[];
  activeTabId: string | null;
  environmentId: string;
  transport: TransportSettings;
}

function listOf<T>(value: readonly T[] | null | undefined): T[] {
  return Array.isArray(value) ? [...value] : [];
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Reads a Workspace record; a list the core left out counts as empty, a meta of null as never saved. */
export function loadedSnapshotOf(workspace: Workspace): LoadedSnapshot {
  const meta: Record<string, unknown> = isRecord(workspace.meta) ? workspace.meta : {};
  return {
    collections: listOf(workspace.collections),
    folders: listOf(workspace.folders),
    requests: listOf(workspace.requests),
    environments: listOf(workspace.environments),
    history: listOf(workspace.history),
    historyPending: workspace.history === undefined,
    globals: listOf(workspace.globals),
    samplesSeeded: meta.samplesSeeded === true,
    // A stored tab is only session state: one without a draft is left behind rather than opened broken.
    previousTabs: listOf(workspace.tabs).filter((tab) => isRecord(tab) && isRecord(tab.draft)),
    storedTabCount: listOf(workspace.tabs).length,
    previousActiveTabId: typeof meta.activeTabId === "string" ? meta.activeTabId : null,
    previousEnvironmentId: typeof meta.environmentId === "string" ? meta.environmentId : "",
    damaged: workspace.damaged === true,
    transport: transportSettingsOf(listOf(workspace.settings)[0]),
    transportStored: listOf(workspace.settings).length > 0,
  };
}

export async function loadWorkspace(call: NativeCall, dropLocked: boolean): Promise<LoadedSnapshot> {
  const workspace = await call("Load", [dropLocked]);
  return loadedSnapshotOf(isRecord(workspace) ? workspace : ({} as Workspace));
}

/** The stored history, read apart from the rest; anything that is not a list reads as none. */
export async function loadHistory(call: NativeCall): Promise<HistoryEntry[]> {
  return listOf(await call("LoadHistory", []));
}

export function savedSnapshotOf(state: WorkbenchState): SavedSnapshot {
  return {
    collections: state.collections,
    folders: state.folders,
    requests: state.requests,
    environments: state.environments,
    history: state.history,
    historyPending: state.historyPending,
    globals: state.globals,
    samplesSeeded: state.samplesSeeded,
    tabs: state.tabs.map((tab) => ({
      id: tab.id,
      ...(tab.requestId === undefined ? {} : { requestId: tab.requestId }),
      name: tab.name,
      dirty: tab.dirty,
      draft: tab.draft,
    })),
    activeTabId: state.activeTabId,
    environmentId: state.environmentId,
    transport: state.transport,
  };
}

/**
 * The record Save is given. Until the stored history has been read, the
 * record has no history at all, which the core takes as "keep the stored
 * entries": a half-loaded workspace is never saved as if it were whole. The
 * entries added meanwhile are saved once the history is read and merged.
 */
export function workspaceRecordOf(snapshot: SavedSnapshot): Workspace {
  return {
    collections: snapshot.collections,
    folders: snapshot.folders,
    requests: snapshot.requests,
    environments: snapshot.environments,
    ...(snapshot.historyPending ? {} : { history: snapshot.history }),
    globals: snapshot.globals,
    tabs: snapshot.tabs,
    settings: [snapshot.transport],
    meta: {
      samplesSeeded: snapshot.samplesSeeded === true,
      activeTabId: snapshot.activeTabId ?? null,
      environmentId: snapshot.environmentId ?? "",
    },
  };
}

/** The status line's words for the latest save. */
export function saveStatusText(lastSave: WorkbenchState["lastSave"], warning: string | null = null): string {
  if (warning !== null) return warning;
  return lastSave === "error" ? "Not saved" : "Saved on this computer";
}

/** The stored history arriving with nothing added while it was read changes nothing stored. */
function historyChanged(before: WorkbenchState, after: WorkbenchState): boolean {
  if (before.historyPending && !after.historyPending && before.history.length === 0) return false;
  return before.history !== after.history || before.historyPending !== after.historyPending;
}

/** Whether a change touches what is saved: the catalog, the sample mark, the tabs, the active tab or the environment. */
export function persistedPartChanged(before: WorkbenchState, after: WorkbenchState): boolean {
  return (
    before.collections !== after.collections ||
    before.folders !== after.folders ||
    before.requests !== after.requests ||
    before.environments !== after.environments ||
    historyChanged(before, after) ||
    before.globals !== after.globals ||
    before.samplesSeeded !== after.samplesSeeded ||
    before.tabs !== after.tabs ||
    before.activeTabId !== after.activeTabId ||
    before.environmentId !== after.environmentId ||
    before.transport !== after.transport
  );
}
