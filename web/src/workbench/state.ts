// The interface's single state record and the tab it is built around.
import type { EventLog, Hop, Phase, TransferProgress } from "../model/bridgeRecords";
import type {
  Collection,
  CollectionFolder,
  Environment,
  GlobalVariables,
  HistoryEntry,
  KeyValueRow,
  RequestDraft,
  SavedRequest,
  ScriptPhase,
} from "../model/documents";
import { DEFAULT_TRANSPORT, type TransportSettings } from "../model/transport";
import type { LiveRun, RunnerView, StoredRun } from "./runState";
import type { SocketStatus } from "../model/websocket";
import type { FlowReport, OwnerKind } from "./scriptFlow";
import type { StreamState } from "./stream";

/** The response as a tab holds it. */
export interface TabResponse {
  status: number;
  /** Names in lower case as the core reports them. */
  headers: KeyValueRow[];
  body: string;
  encoding: "utf-8" | "base64";
  /** Whole milliseconds. */
  timeMs: number;
  /** As the core measured it, for the Timing panel. */
  durationMs?: number;
  phases: Phase[];
  sizeBytes: number;
  redirectBlocked?: string;
  /** The first "location" header, else empty. */
  location: string;
  /** Every request of the send, the first and each redirect followed; absent from an older core. */
  hops?: Hop[];
  /** The body holds only the first 50 MB of `sizeBytes`. */
  partial?: boolean;
  /** The body the core keeps for this tab: the page lets go of it while the tab is not shown. */
  bodyId?: string;
  /** "away": let go of while the tab was hidden, to be read again; "gone": the core no longer has it. */
  bodyState?: "away" | "gone";
  /** A text/event-stream answer's events. */
  events?: EventLog;
}

export interface TabError {
  message: string;
  code: string;
}

export interface HistoryMeta {
  status: number;
  timeMs: number;
  sizeBytes: number;
  /** The events history kept of an event stream. */
  events?: EventLog;
}

export interface Tab {
  id: string;
  requestId?: string;
  name: string;
  dirty: boolean;
  draft: RequestDraft;
  sending: boolean;
  cancelReady: boolean;
  /** How far a large send has come, while it runs. */
  progress?: TransferProgress;
  /** The response as it arrives; kept after a cancel or a failure, so what came is still shown. */
  stream?: StreamState;
  response: TabResponse | null;
  error: TabError | null;
  historyMeta: HistoryMeta | null;
  /** What the scripts of the last send did: tests, console, failure; null when none ran. */
  scriptReport: FlowReport | null;
  /** A WebSocket request's connection, from its first Connect; its messages are kept beside the store. */
  socket?: SocketStatus;
}

/** A send waiting for the user to allow or refuse the scripts that came with its collection. */
export interface TrustPrompt {
  tabId: string;
  collectionId: string;
}

/** A script to show in its editor, at a line: where a console error points. */
export interface ScriptFocus {
  owner: OwnerKind;
  ownerId: string;
  phase: ScriptPhase;
  line: number;
  column: number;
  /** Tells one request to show the same place from the one before. */
  serial: number;
}

/** A draft waiting for the user to say where it is saved. */
export interface SavePrompt {
  tabId: string;
}

export type Mode = "collections" | "history" | "environments" | "settings";
export type MobilePane = "request" | "response" | "collections";
export type SaveResult = "ok" | "error";

export interface WorkspaceEntry {
  id: string;
  name: string;
}

export interface WorkbenchState {
  workspaces: WorkspaceEntry[];
  workspaceId: string;
  collections: Collection[];
  folders: CollectionFolder[];
  requests: SavedRequest[];
  environments: Environment[];
  history: HistoryEntry[];
  /**
   * The stored history is not read yet (Load leaves it to LoadHistory):
   * `history` holds only the entries added since, and saves keep the stored ones.
   */
  historyPending: boolean;
  globals: GlobalVariables[];
  /** Empty for none. */
  environmentId: string;
  /** Stays null in the local workspace; the signed-in account lives in its own store. */
  user: null;
  userId: string;
  loading: boolean;
  mode: Mode;
  panelOpen: boolean;
  mobilePane: MobilePane;
  collapsed: string[];
  /** The collection or folder picked out in the tree (from quick open); not stored. */
  selectedTreeId: string | null;
  tabs: Tab[];
  /** Newest first. */
  closedTabs: Tab[];
  activeTabId: string | null;
  revealedSecret: string | null;
  paletteOpen: boolean;
  shortcutsOpen: boolean;
  importOpen: boolean;
  /** The save dialog, open for one tab's draft. */
  savePrompt: SavePrompt | null;
  trustPrompt: TrustPrompt | null;
  scriptFocus: ScriptFocus | null;
  guest: boolean;
  lastSave: SaveResult | null;
  /** What the status bar says in place of the save status: a save stored everything but a document too large. */
  saveWarning: string | null;
  samplesSeeded: boolean;
  /** The workspace's transport settings. */
  transport: TransportSettings;
  /** Collection runs kept, newest first. */
  runs: StoredRun[];
  /** The runner panel, when open; not stored. */
  runner: RunnerView | null;
  /** The run going on, or the last one of this session, with its responses; not stored. */
  liveRun: LiveRun | null;
}

export const LOCAL_WORKSPACE: WorkspaceEntry = { id: "guest", name: "My workspace" };
export const CLOSED_TABS_LIMIT = 10;
export const HISTORY_LIMIT = 500;

export function initialState(panelOpen: boolean): WorkbenchState {
  return {
    workspaces: [],
    workspaceId: "",
    collections: [],
    folders: [],
    requests: [],
    environments: [],
    history: [],
    historyPending: false,
    globals: [],
    environmentId: "",
    user: null,
    userId: "",
    loading: true,
    mode: "collections",
    panelOpen,
    mobilePane: "request",
    collapsed: [],
    selectedTreeId: null,
    tabs: [],
    closedTabs: [],
    activeTabId: null,
    revealedSecret: null,
    paletteOpen: false,
    shortcutsOpen: false,
    importOpen: false,
    savePrompt: null,
    trustPrompt: null,
    scriptFocus: null,
    guest: false,
    lastSave: null,
    saveWarning: null,
    samplesSeeded: false,
    transport: DEFAULT_TRANSPORT,
    runs: [],
    runner: null,
    liveRun: null,
  };
}

export function makeTab(id: string, draft: RequestDraft, overrides: Partial<Omit<Tab, "id" | "draft">> = {}): Tab {
  return {
    id,
    name: draft.name,
    dirty: false,
    draft,
    sending: false,
    cancelReady: false,
    response: null,
    error: null,
    historyMeta: null,
    scriptReport: null,
    ...overrides,
  };
}

export function activeTabOf(state: WorkbenchState): Tab | null {
  return state.tabs.find((tab) => tab.id === state.activeTabId) ?? null;
}

export function selectedEnvironment(state: WorkbenchState): Environment | null {
  return state.environments.find((environment) => environment.id === state.environmentId) ?? null;
}

/** The current workspace's globals; null before any was made. */
export function globalsOf(state: Pick<WorkbenchState, "globals" | "workspaceId">): GlobalVariables | null {
  return state.globals.find((globals) => globals.workspaceId === state.workspaceId) ?? null;
}

/** The id of a workspace's globals document: one per workspace. */
export function globalsId(workspaceId: string): string {
  return `glb_${workspaceId}`;
}

/** A tab that holds nothing worth reopening. */
export function isBlankTab(tab: Tab): boolean {
  return tab.requestId === undefined && tab.draft.url.trim() === "";
}
