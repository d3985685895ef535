// Operations on tabs and drafts. None of them fails on its own: a missing
// target does nothing.
import { formRows, isFormLike, withFormRows } from "../model/body";
import type { HistoryEntry, RequestDraft } from "../model/documents";
import type { RequestKind } from "../model/websocket";
import { draftFromRequest, draftFromSnapshot, blankDraft, blankSocketDraft } from "./drafts";
import { savedRequestId } from "../model/ids";
import { firstCollectionOf, type OperationDeps } from "./operationDeps";
import { copyName } from "./ordering";
import { draftTitle } from "./titles";
import { type Place, placeFor } from "./places";
import { recordedResponseOf } from "./sendDraft";
import type { Sender } from "./sending";
import { activeTabOf, isBlankTab, makeTab, type Tab } from "./state";

export const CURL_PARSE_FAILED = "This cURL command could not be parsed.";

export interface ReplaceDraftOptions {
  name?: string;
  dirty?: boolean;
  seeded?: boolean;
}

/** An entry from a recording opens with the response recorded; any other shows only its figures. */
function recordedOrMeta(entry: HistoryEntry): Pick<Tab, "response"> | Pick<Tab, "historyMeta"> | Pick<Tab, "error"> {
  if (entry.error) return { error: { ...entry.error } };
  const response = recordedResponseOf(entry);
  return response
    ? { response }
    : {
        historyMeta: {
          status: entry.status,
          timeMs: entry.timeMs,
          sizeBytes: entry.sizeBytes,
          ...(entry.events ? { events: entry.events } : {}),
        },
      };
}
export function createTabOperations({ store, now, uuid, nextTabId, notify, readers }: OperationDeps, sender: Sender) {
  const { dispatch, getState } = store;

  function reopenTabs(tabs: readonly Tab[]): void {
    for (const tab of tabs) dispatch({ type: "reopen-tab", tab });
  }

  function closeTabs(tabIds: readonly string[]): void {
    const wanted = new Set(tabIds);
    const closing = getState().tabs.filter((tab) => wanted.has(tab.id));
    if (closing.length === 0) return;
    sender.cancelTabs(tabIds);
    dispatch({ type: "close-tabs", tabIds });
    const unsaved = closing.filter((tab) => tab.dirty && !isBlankTab(tab));
    const [only] = unsaved;
    if (!only) return;
    const remembered = unsaved.map((tab) => ({ ...tab, response: null, error: null }));
    notify({
      kind: "info",
      title:
        unsaved.length === 1 ? `Closed ${only.name} without saving` : `Closed ${unsaved.length} tabs without saving`,
      action: { label: "Undo", run: () => reopenTabs(remembered) },
    });
  }

  function saveAt(tab: Tab, place: Place, typedName: string): void {
    const name = typedName.trim() || draftTitle(tab.draft);
    const id = tab.requestId ?? savedRequestId(uuid);
    const draft = { ...tab.draft, ...place, name };
    dispatch({ type: "saved", tabId: tab.id, request: { ...draft, id }, draft });
    notify({ kind: "success", title: "Saved" });
  }

  function patchDraft(patch: Partial<RequestDraft>): void {
    const tab = activeTabOf(getState());
    if (tab) dispatch({ type: "patch-draft", tabId: tab.id, patch });
  }

  function importCurl(text: string): void {
    const state = getState();
    const tab = activeTabOf(state);
    if (!tab) return;
    const parsed = readers.parseCurl(text);
    if (!parsed.ok) {
      notify({ kind: "error", title: CURL_PARSE_FAILED });
      return;
    }
    const seeded = state.requests.find((request) => request.id === tab.requestId)?.seeded;
    const { body } = parsed;
    dispatch({
      type: "patch-draft",
      tabId: tab.id,
      patch: {
        method: parsed.method,
        url: parsed.url,
        params: parsed.params,
        pathVariables: [],
        headers: parsed.headers,
        body: isFormLike(body.mode) ? withFormRows(body.mode, formRows(body)) : body,
        auth: parsed.auth,
        settings: parsed.settings ?? {},
      },
    });
    const notes: string[] = [];
    if (parsed.ignored.length > 0) notes.push(`Ignored: ${parsed.ignored.join(", ")}`);
    if (parsed.warnings.length > 0) notes.push(parsed.warnings.join(". "));
    notify({
      kind: "success",
      title: "Imported from cURL",
      ...(notes.length > 0 ? { description: notes.join(". ") } : {}),
      action: {
        label: "Undo",
        run: () =>
          dispatch({
            type: "replace-draft",
            tabId: tab.id,
            draft: tab.draft,
            name: tab.name,
            dirty: tab.dirty,
            ...(seeded === undefined ? {} : { seeded }),
          }),
      },
    });
  }

  return {
    focusTab: (tabId: string) => dispatch({ type: "focus-tab", tabId }),
    openRequest(requestId: string) {
      const request = getState().requests.find((r) => r.id === requestId);
      if (!request) return;
      const tab = makeTab(nextTabId(), draftFromRequest(request), { requestId: request.id, name: request.name });
      dispatch({ type: "open-tab", tab });
      dispatch({ type: "mobile", pane: "request" });
    },
    openHistory(entryId: string) {
      const state = getState();
      const entry = state.history.find((h) => h.id === entryId);
      if (!entry) return;
      const request = state.requests.find((r) => r.id === entry.requestId);
      const collectionId = state.collections.find((c) => c.workspaceId === entry.workspaceId)?.id ?? "";
      const draft = request ? draftFromRequest(request) : draftFromSnapshot(entry.snapshot, collectionId, null);
      // An entry whose request is gone opens as a new draft: saving it must not bring the old id back.
      const tab = makeTab(nextTabId(), draft, {
        ...(request ? { requestId: request.id } : {}),
        name: request?.name ?? draftTitle(draft),
        ...recordedOrMeta(entry),
      });
      dispatch({ type: "open-tab", tab });
      dispatch({ type: "mobile", pane: "response" });
    },
    newRequest(kind: RequestKind = "http") {
      const collectionId = firstCollectionOf(getState())?.id ?? "";
      const draft = (kind === "websocket" ? blankSocketDraft : blankDraft)(collectionId, now());
      dispatch({ type: "open-tab", tab: makeTab(nextTabId(), draft, { name: draftTitle(draft), dirty: true }) });
      dispatch({ type: "mode", mode: "collections" });
      dispatch({ type: "mobile", pane: "request" });
    },
    closeTabs,
    reopenTabs,
    duplicateTab(tabId: string) {
      const tab = getState().tabs.find((t) => t.id === tabId);
      if (!tab) return;
      const name = copyName(tab.name);
      const draft = { ...structuredClone(tab.draft), name };
      dispatch({ type: "duplicate-tab", after: tab.id, tab: makeTab(nextTabId(), draft, { name, dirty: true }) });
    },
    patchDraft,
    replaceDraft(draft: RequestDraft, options: ReplaceDraftOptions = {}) {
      const tab = activeTabOf(getState());
      if (!tab) return;
      dispatch({
        type: "replace-draft",
        tabId: tab.id,
        draft,
        name: options.name ?? draft.name,
        dirty: options.dirty ?? true,
        seeded: options.seeded ?? false,
      });
    },
    /**
     * Saves the active tab. A saved request is written where it is; the first
     * save of a new draft asks for its name and place, and so does a request
     * whose place is gone.
     */
    save() {
      const state = getState();
      const tab = activeTabOf(state);
      if (!tab) return;
      const place = tab.requestId === undefined ? null : placeFor(state, tab.draft.collectionId, tab.draft.folderId);
      if (place) saveAt(tab, place, tab.draft.name);
      else dispatch({ type: "save-prompt", prompt: { tabId: tab.id } });
    },
    /** The save dialog's answer: the tab's draft saved under `name` in `place`. */
    saveTo(tabId: string, place: Place, name: string) {
      const state = getState();
      const tab = state.tabs.find((t) => t.id === tabId);
      const checked = placeFor(state, place.collectionId, place.folderId);
      if (!tab || !checked || name.trim() === "") return;
      saveAt(tab, checked, name);
      dispatch({ type: "save-prompt", prompt: null });
    },
    closeSavePrompt: () => dispatch({ type: "save-prompt", prompt: null }),
    /** A saved request takes the name everywhere; an unsaved draft keeps it for its first save. */
    renameTab(tabId: string, name: string) {
      const tab = getState().tabs.find((t) => t.id === tabId);
      const trimmed = name.trim();
      if (!tab || trimmed === "") return;
      if (tab.requestId !== undefined) dispatch({ type: "request-rename", id: tab.requestId, name: trimmed });
      else dispatch({ type: "patch-draft", tabId, patch: { name: trimmed } });
    },
    setDeprecated(deprecated: boolean) {
      const tab = activeTabOf(getState());
      if (tab) dispatch({ type: "request-deprecated", tabId: tab.id, requestId: tab.requestId ?? null, deprecated });
    },
    send: () => sender.send(),
    cancel: () => sender.cancel(),
    importCurl,
  };
}
