// The one reducer of the workbench: every change of the state is an action
// applied here. It returns new records, never changes old ones, and reads no
// clock and no random source.
import type { Action } from "./actions";
import { applyToken } from "./authChanges";
import {
  applyImport,
  hydrate,
  mergeHistory,
  removeCollection,
  removeEnvironment,
  removeFolder,
  removeRequest,
  renameRequest,
  replaceDocuments,
  upsert,
} from "./catalogChanges";
import type { HistoryEntry, RequestDraft } from "../model/documents";
import { hasPlace } from "./places";
import { isRunAction, runReducer } from "./runState";
import { applyScopeChanges, withGlobals } from "./scopeState";
import { HISTORY_LIMIT, LOCAL_WORKSPACE, type Tab, type WorkbenchState } from "./state";
import { releaseHiddenBodies, restoreBody } from "./keptBodies";
import { closeTabs, reopenTab } from "./tabList";
import { foldStream } from "./stream";
import { draftTitle } from "./titles";

function updateTab(state: WorkbenchState, tabId: string, change: (tab: Tab) => Tab): WorkbenchState {
  const at = state.tabs.findIndex((tab) => tab.id === tabId);
  const tab = state.tabs[at];
  if (!tab) return state;
  const tabs = [...state.tabs];
  tabs[at] = change(tab);
  return { ...state, tabs };
}

function setRequestSeeded(state: WorkbenchState, requestId: string | undefined, seeded: boolean): WorkbenchState {
  const at = state.requests.findIndex((request) => request.id === requestId);
  const request = state.requests[at];
  if (!request || request.seeded === seeded) return state;
  const requests = [...state.requests];
  requests[at] = { ...request, seeded };
  return { ...state, requests };
}

function withEntry(state: WorkbenchState, entry: HistoryEntry | undefined): WorkbenchState {
  return entry ? { ...state, history: [entry, ...state.history].slice(0, HISTORY_LIMIT) } : state;
}

/** A tab whose send is over, or about to start: nothing running, no progress. */
function done(tab: Tab): Tab {
  const { progress: _progress, ...rest } = tab;
  return { ...rest, sending: false, cancelReady: false };
}

/** A tab that shows no stream: a new send starts, or the whole answer came. */
function withoutStream(tab: Tab): Tab {
  const { stream: _stream, ...rest } = tab;
  return rest;
}

/** An unsaved, unnamed draft is called by its method and path, which follow each edit. */
function followedName(tab: Tab, draft: RequestDraft): string {
  return tab.requestId === undefined && draft.name.trim() === "" ? draftTitle(draft) : tab.name;
}

function tabShowing(state: WorkbenchState, tabId: string): Tab | undefined {
  return state.tabs.find((tab) => tab.id === tabId);
}

export function workbenchReducer(state: WorkbenchState, action: Action): WorkbenchState {
  const next = reduce(state, action);
  return next.tabs === state.tabs && next.activeTabId === state.activeTabId ? next : releaseHiddenBodies(next);
}

function reduce(state: WorkbenchState, action: Action): WorkbenchState {
  if (isRunAction(action)) return runReducer(state, action);
  switch (action.type) {
    case "mode":
      return {
        ...state,
        mode: action.mode,
        revealedSecret: action.mode === "environments" ? state.revealedSecret : null,
        mobilePane: action.mode === "environments" || action.mode === "settings" ? "request" : "collections",
      };
    case "environment":
      return { ...state, environmentId: action.environmentId, revealedSecret: null };
    case "hydrate":
      return { ...hydrate(state, action.catalog), historyPending: action.historyPending === true };
    case "history-loaded":
      return state.historyPending
        ? { ...state, history: mergeHistory(state.history, action.history), historyPending: false }
        : state;
    case "collection-upsert":
      return { ...state, collections: upsert(state.collections, action.collection, action.replaceId) };
    case "collection-remove":
      return removeCollection(state, action.id);
    case "folder-upsert":
      return { ...state, folders: upsert(state.folders, action.folder, action.replaceId) };
    case "folder-remove":
      return removeFolder(state, action.id);
    case "request-upsert":
      return hasPlace(state, action.request) ? { ...state, requests: upsert(state.requests, action.request) } : state;
    case "request-deprecated": {
      const { deprecated } = action;
      const requests = state.requests.map((request) =>
        request.id === action.requestId ? { ...request, deprecated } : request,
      );
      return updateTab({ ...state, requests }, action.tabId, (tab) => ({
        ...tab,
        draft: { ...tab.draft, deprecated },
      }));
    }
    case "request-remove":
      return removeRequest(state, action.id);
    case "request-rename":
      return renameRequest(state, action.id, action.name);
    case "catalog-replace":
      return replaceDocuments(state, action);
    case "environment-upsert":
      return { ...state, environments: upsert(state.environments, action.environment, action.replaceId) };
    case "environment-remove":
      return removeEnvironment(state, action.id);
    case "history-remove": {
      const ids = new Set(action.ids);
      return { ...state, history: state.history.filter((entry) => !ids.has(entry.id)) };
    }
    case "panel":
      return { ...state, panelOpen: action.open };
    case "mobile":
      return { ...state, mobilePane: action.pane };
    case "toggle-collapsed":
      return {
        ...state,
        collapsed: state.collapsed.includes(action.id)
          ? state.collapsed.filter((id) => id !== action.id)
          : [...state.collapsed, action.id],
      };
    case "tree-reveal": {
      const unfold = new Set(action.unfold);
      return {
        ...state,
        mode: "collections",
        panelOpen: true,
        mobilePane: "collections",
        collapsed: state.collapsed.filter((id) => !unfold.has(id)),
        selectedTreeId: action.id,
      };
    }
    case "open-tab": {
      const mode = state.mode === "environments" || state.mode === "settings" ? "collections" : state.mode;
      const { tab } = action;
      const open = tab.requestId === undefined ? undefined : state.tabs.find((t) => t.requestId === tab.requestId);
      if (open) return { ...state, mode, activeTabId: open.id };
      return { ...state, mode, tabs: [...state.tabs, tab], activeTabId: tab.id };
    }
    case "restore-tabs": {
      const known = state.environments.some((environment) => environment.id === action.environmentId);
      return {
        ...state,
        tabs: action.tabs,
        activeTabId: action.activeTabId,
        environmentId: known ? action.environmentId : state.environmentId,
      };
    }
    case "focus-tab":
      return tabShowing(state, action.tabId) ? { ...state, activeTabId: action.tabId } : state;
    case "close-tabs":
      return closeTabs(state, action.tabIds);
    case "reopen-tab":
      return reopenTab(state, action.tab);
    case "duplicate-tab": {
      const at = state.tabs.findIndex((tab) => tab.id === action.after);
      const tabs = [...state.tabs];
      tabs.splice(at < 0 ? tabs.length : at + 1, 0, action.tab);
      return { ...state, tabs, activeTabId: action.tab.id };
    }
    case "patch-draft": {
      const tab = tabShowing(state, action.tabId);
      if (!tab) return state;
      const { patch } = action;
      const next = updateTab(state, action.tabId, (t) => {
        const draft = { ...t.draft, ...patch };
        return { ...t, draft, dirty: true, name: patch.name ?? followedName(t, draft) };
      });
      return setRequestSeeded(next, tab.requestId, false);
    }
    case "replace-draft": {
      const tab = tabShowing(state, action.tabId);
      if (!tab) return state;
      const next = updateTab(state, action.tabId, (t) => ({
        ...t,
        draft: action.draft,
        name: action.name,
        dirty: action.dirty,
      }));
      return action.seeded === undefined ? next : setRequestSeeded(next, tab.requestId, action.seeded);
    }
    case "saved": {
      const { request } = action;
      if (!hasPlace(state, request)) return state;
      const next = { ...state, requests: upsert(state.requests, request) };
      return updateTab(next, action.tabId, (tab) => ({
        ...tab,
        dirty: false,
        requestId: request.id,
        name: request.name,
        draft: action.draft ?? { ...tab.draft, name: request.name },
      }));
    }
    case "send-start":
      return updateTab(state, action.tabId, (tab) => ({ ...withoutStream(done(tab)), sending: true, error: null }));
    case "send-progress":
      return tabShowing(state, action.tabId)?.sending
        ? updateTab(state, action.tabId, (tab) => ({ ...tab, progress: action.progress }))
        : state;
    case "send-stream":
      return tabShowing(state, action.tabId)?.sending
        ? updateTab(state, action.tabId, (tab) => ({ ...tab, stream: foldStream(tab.stream, action.batch) }))
        : state;
    case "socket-status":
      return tabShowing(state, action.tabId)
        ? updateTab(withEntry(state, action.entry), action.tabId, (tab) => ({ ...tab, socket: action.status }))
        : state;
    case "cancel-ready":
      return tabShowing(state, action.tabId)?.sending
        ? updateTab(state, action.tabId, (tab) => ({ ...tab, cancelReady: true }))
        : state;
    case "send-ok":
      return updateTab(withEntry(state, action.entry), action.tabId, (tab) => ({
        ...withoutStream(done(tab)),
        response: action.response,
        error: null,
        historyMeta: null,
        scriptReport: action.report ?? null,
      }));
    case "send-fail":
      return updateTab(withEntry(state, action.entry), action.tabId, (tab) => ({
        ...done(tab),
        response: null,
        error: action.error,
        historyMeta: null,
        scriptReport: action.report ?? null,
      }));
    case "scope-changes":
      return applyScopeChanges(state, action);
    case "globals-variables":
      return withGlobals(state, action.workspaceId, action.variables);
    case "trust-prompt":
      return action.prompt === null || tabShowing(state, action.prompt.tabId)
        ? { ...state, trustPrompt: action.prompt }
        : state;
    case "script-focus":
      return { ...state, scriptFocus: action.focus };
    case "send-idle":
      return updateTab(state, action.tabId, done);
    case "env-variables":
      return {
        ...state,
        environments: state.environments.map((environment) =>
          environment.id === action.environmentId
            ? { ...environment, variables: action.variables, seeded: false }
            : environment,
        ),
      };
    case "auth-token":
      return applyToken(state, action.owner, action.token);
    case "reveal":
      return { ...state, revealedSecret: action.key };
    case "palette":
      return { ...state, paletteOpen: action.open };
    case "shortcuts":
      return { ...state, shortcutsOpen: action.open };
    case "import":
      return { ...state, importOpen: action.open };
    case "save-prompt":
      return action.prompt === null || tabShowing(state, action.prompt.tabId)
        ? { ...state, savePrompt: action.prompt }
        : state;
    case "guest-enter":
      return {
        ...state,
        guest: true,
        samplesSeeded: action.samplesSeeded,
        workspaceId: LOCAL_WORKSPACE.id,
        workspaces: [{ ...LOCAL_WORKSPACE }],
        user: null,
        userId: "",
        loading: false,
      };
    case "last-save": {
      const saveWarning = action.warning ?? null;
      if (state.lastSave === action.result && state.saveWarning === saveWarning) return state;
      return { ...state, lastSave: action.result, saveWarning };
    }
    case "import-apply":
      return applyImport(state, action);
    case "transport":
      return { ...state, transport: action.settings };
    case "body-back":
      return restoreBody(state, action.tabId, action.bodyId, action.kept);
    default:
      return state;
  }
}
