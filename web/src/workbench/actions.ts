// Every event the workbench reducer understands. Times and ids are made by
// the operations and carried here, so the reducer stays pure.
import type { KeptBody, StreamBatch, TransferProgress } from "../model/bridgeRecords";
import type {
  Catalog,
  Collection,
  CollectionFolder,
  Environment,
  HistoryEntry,
  RequestDraft,
  SavedRequest,
  Variable,
} from "../model/documents";
import type { TransportSettings } from "../model/transport";
import type { SocketStatus } from "../model/websocket";
import type { VariableChange } from "../model/scriptJob";
import type { AuthOwner } from "./inheritedAuth";
import type { TokenFields } from "./oauth2Tokens";
import type { RunEvent, RunScopeChange, RunSummary, StopReason } from "./runRecords";
import type { LiveRun, StoredRun } from "./runState";
import type { FlowReport, LastingScope } from "./scriptFlow";
import type {
  MobilePane,
  Mode,
  SavePrompt,
  SaveResult,
  ScriptFocus,
  Tab,
  TabError,
  TabResponse,
  TrustPrompt,
} from "./state";

export type Action =
  | { type: "mode"; mode: Mode }
  | { type: "environment"; environmentId: string }
  /** `historyPending`: the catalog's history is not the stored one, which is still to be read. */
  | { type: "hydrate"; catalog: Catalog; historyPending?: boolean }
  /** The stored history, read after the rest: merged with the entries added meanwhile. */
  | { type: "history-loaded"; history: HistoryEntry[] }
  | { type: "collection-upsert"; collection: Collection; replaceId?: string }
  | { type: "collection-remove"; id: string }
  | { type: "folder-upsert"; folder: CollectionFolder; replaceId?: string }
  | { type: "folder-remove"; id: string }
  | { type: "request-upsert"; request: SavedRequest }
  | { type: "request-deprecated"; tabId: string; requestId: string | null; deprecated: boolean }
  | { type: "request-remove"; id: string }
  | { type: "request-rename"; id: string; name: string }
  /** Documents put in place of those with the same ids: a move, or its undo. */
  | { type: "catalog-replace"; collections: Collection[]; folders: CollectionFolder[]; requests: SavedRequest[] }
  | { type: "environment-upsert"; environment: Environment; replaceId?: string }
  | { type: "environment-remove"; id: string }
  | { type: "history-remove"; ids: readonly string[] }
  | { type: "panel"; open: boolean }
  | { type: "mobile"; pane: MobilePane }
  | { type: "toggle-collapsed"; id: string }
  /** Shows a collection or folder in the tree: the ids to unfold, and the one to pick out. */
  | { type: "tree-reveal"; id: string; unfold: readonly string[] }
  | { type: "open-tab"; tab: Tab }
  | { type: "restore-tabs"; tabs: Tab[]; activeTabId: string | null; environmentId: string }
  | { type: "focus-tab"; tabId: string }
  | { type: "close-tabs"; tabIds: readonly string[] }
  | { type: "reopen-tab"; tab: Tab }
  | { type: "duplicate-tab"; after: string; tab: Tab }
  | { type: "patch-draft"; tabId: string; patch: Partial<RequestDraft> }
  | { type: "replace-draft"; tabId: string; draft: RequestDraft; name: string; dirty: boolean; seeded?: boolean }
  | { type: "saved"; tabId: string; request: SavedRequest; draft?: RequestDraft }
  | { type: "send-start"; tabId: string }
  | { type: "cancel-ready"; tabId: string }
  | { type: "send-ok"; tabId: string; response: TabResponse; entry?: HistoryEntry; report?: FlowReport }
  | { type: "send-fail"; tabId: string; error: TabError; entry?: HistoryEntry; report?: FlowReport }
  /** What one script set: `ownerId` is the environment's, the collection's or the workspace's id. */
  | { type: "scope-changes"; scope: LastingScope; ownerId: string; changes: readonly VariableChange[] }
  | { type: "globals-variables"; workspaceId: string; variables: Variable[] }
  | { type: "trust-prompt"; prompt: TrustPrompt | null }
  | { type: "script-focus"; focus: ScriptFocus | null }
  | { type: "send-idle"; tabId: string }
  | { type: "send-progress"; tabId: string; progress: TransferProgress }
  /** A hidden tab's body read again from the core; null when the core no longer has it. */
  | { type: "body-back"; tabId: string; bodyId: string; kept: KeptBody | null }
  | { type: "send-stream"; tabId: string; batch: StreamBatch }
  | { type: "socket-status"; tabId: string; status: SocketStatus; entry?: HistoryEntry }
  | { type: "env-variables"; environmentId: string; variables: Variable[] }
  /** A token got for the OAuth 2.0 authorisation of `owner`. */
  | { type: "auth-token"; owner: AuthOwner; token: TokenFields }
  | { type: "reveal"; key: string | null }
  | { type: "palette"; open: boolean }
  | { type: "shortcuts"; open: boolean }
  | { type: "import"; open: boolean }
  | { type: "save-prompt"; prompt: SavePrompt | null }
  | { type: "guest-enter"; samplesSeeded: boolean }
  | { type: "last-save"; result: SaveResult; warning?: string }
  | { type: "transport"; settings: TransportSettings }
  /** The runner panel for a collection, or for a folder of it. */
  | { type: "runner-open"; collectionId: string; folderId: string | null }
  | { type: "runner-close" }
  /** A kept or the live run in the panel; null for the run's setup. */
  | { type: "runner-show"; runId: string | null }
  | { type: "runs-loaded"; runs: StoredRun[] }
  | { type: "run-start"; run: LiveRun }
  | { type: "run-event"; runId: string; event: RunEvent }
  | { type: "run-pause"; runId: string; paused: boolean }
  | { type: "run-stop"; runId: string }
  /** `changes`: what the scripts set, when the run keeps variable changes. */
  | { type: "run-end"; runId: string; summary: RunSummary; stopped: StopReason; changes?: RunScopeChange[] }
  | { type: "run-fail"; runId: string; message: string }
  | {
      type: "import-apply";
      collections: Collection[];
      folders: CollectionFolder[];
      requests: SavedRequest[];
      environments: Environment[];
      /** Recorded exchanges, newest first; merged into the history by time within its bound. */
      history: HistoryEntry[];
    };

export type ActionType = Action["type"];
