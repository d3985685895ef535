// Sending the active tab: its cancel signal, the pause before Cancel is
// offered, and where the result lands.
import type { HistoryEntry } from "../model/documents";
import { codeOf, messageOf } from "../native/errors";
import { historySnapshotOf } from "./drafts";
import { shownUrl } from "./prepare";
import { historyId, type UuidSource } from "../model/ids";
import { type SendCall, sendDraft, type SendOutcome } from "./sendDraft";
import { activeTabOf, selectedEnvironment, type TabResponse } from "./state";
import type { WorkbenchStore } from "./store";

export const CANCEL_READY_MS = 300;
/** What a tab shows after its send was cancelled: the pane offers Retry. */
export const CANCELLED_ERROR = { code: "cancelled", message: "Cancelled." } as const;
const CURL_TEXT = /^curl\s/i;

export interface SenderDeps {
  store: WorkbenchStore;
  send: SendCall;
  now: () => number;
  uuid: UuidSource;
}

export interface Sender {
  /** Ends with the response the active tab got from this send; null when it failed, was cancelled or never started. */
  send(): Promise<TabResponse | null>;
  cancel(): void;
  /** Fires the signals of those tabs that are sending. */
  cancelTabs(tabIds: readonly string[]): void;
}

function unexpectedFailure(error: unknown): SendOutcome {
  return { kind: "failed", error: { message: messageOf(error), code: codeOf(error) || "error" }, sent: false };
}

export function createSender({ store, send, now, uuid }: SenderDeps): Sender {
  const signals = new Map<string, AbortController>();

  async function sendActive(): Promise<TabResponse | null> {
    const state = store.getState();
    const tab = activeTabOf(state);
    if (!tab || tab.sending || CURL_TEXT.test(tab.draft.url.trim())) return null;
    const tabId = tab.id;
    signals.get(tabId)?.abort();
    const controller = new AbortController();
    signals.set(tabId, controller);
    store.dispatch({ type: "send-start", tabId });
    const timer = setTimeout(() => store.dispatch({ type: "cancel-ready", tabId }), CANCEL_READY_MS);
    const snapshot = historySnapshotOf(tab.draft);
    const { requestId } = tab;
    const environment = selectedEnvironment(state);
    const collection = state.collections.find((c) => c.id === tab.draft.collectionId) ?? null;
    const sentUrl = shownUrl(tab.draft, environment, collection);
    const startedAt = now();
    const entryOf = (fields: Pick<HistoryEntry, "status" | "timeMs" | "sizeBytes"> & Partial<HistoryEntry>) => {
      const entry: HistoryEntry = {
        id: historyId(uuid),
        userId: "",
        workspaceId: "guest",
        ...(requestId === undefined ? {} : { requestId }),
        ...fields,
        snapshot,
        ...(sentUrl === null ? {} : { sentUrl }),
        at: new Date(now()).toISOString(),
      };
      return entry;
    };
    try {
      let outcome: SendOutcome;
      try {
        outcome = await sendDraft(tab.draft, environment, collection, controller.signal, send);
      } catch (error) {
        outcome = unexpectedFailure(error);
      }
      if (outcome.kind === "response") {
        const { response } = outcome;
        const entry = entryOf({ status: response.status, timeMs: response.timeMs, sizeBytes: response.sizeBytes });
        store.dispatch({ type: "send-ok", tabId, response, entry });
        store.dispatch({ type: "mobile", pane: "response" });
        // A tab closed meanwhile keeps nothing.
        const held = store.getState().tabs.find((candidate) => candidate.id === tabId)?.response;
        return held === response ? response : null;
      }
      if (outcome.kind === "cancelled") store.dispatch({ type: "send-fail", tabId, error: { ...CANCELLED_ERROR } });
      else {
        // A failure on the way is kept like an answer; a request refused before it left is not.
        const { error } = outcome;
        const entry = outcome.sent
          ? entryOf({
              status: 0,
              timeMs: Math.max(0, Math.round(now() - startedAt)),
              sizeBytes: 0,
              error: { ...error },
            })
          : undefined;
        store.dispatch({ type: "send-fail", tabId, error, ...(entry ? { entry } : {}) });
      }
      return null;
    } finally {
      clearTimeout(timer);
      if (signals.get(tabId) === controller) signals.delete(tabId);
    }
  }

  return {
    send: sendActive,
    cancel() {
      const active = store.getState().activeTabId;
      if (active !== null) signals.get(active)?.abort();
    },
    cancelTabs(tabIds) {
      const sending = new Set(
        store
          .getState()
          .tabs.filter((tab) => tab.sending)
          .map((tab) => tab.id),
      );
      for (const id of tabIds) if (sending.has(id)) signals.get(id)?.abort();
    },
  };
}
