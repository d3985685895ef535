// Connect, send, ping, disconnect and clear for the WebSocket tabs. Each
// tab's connection is one running SocketOpen call; its status goes through
// the reducer, its messages into the tab's log beside the store.
import type { HistoryEntry } from "../../model/documents";
import { historyId, newId, type UuidSource } from "../../model/ids";
import { isLive, messageProblem, outgoingOf, type SocketMessageDraft, socketPartsOf } from "../../model/websocket";
import { hasCode, messageOf } from "../../native/errors";
import type { NativeCall } from "../nativeCall";
import { historySnapshotOf } from "../drafts";
import { shownUrl } from "../prepare";
import { activeTabOf, globalsOf, selectedEnvironment, type Tab } from "../state";
import type { WorkbenchStore } from "../store";
import { ownerOf, resolveAuth } from "../inheritedAuth";
import type { TokenOperations } from "../tokenOperations";
import { prepareSocket } from "./prepareSocket";
import { SocketLog } from "./socketLog";

interface Connection {
  id: string;
  controller: AbortController;
}

export type SocketAnswer = { ok: true } | { ok: false; message: string };

const NOT_OPEN = "Connect first.";

export interface SocketDeps {
  store: WorkbenchStore;
  native: NativeCall;
  uuid: UuidSource;
  now: () => number;
  /** Gets an OAuth 2.0 token first where the authorisation needs one, as a send does. */
  tokens: Pick<TokenOperations, "readyAuth">;
}

export function createSocketOperations({ store, native, uuid, now, tokens }: SocketDeps) {
  const connections = new Map<string, Connection>();
  const logs = new Map<string, SocketLog>();

  function logOf(tabId: string): SocketLog {
    let log = logs.get(tabId);
    if (!log) {
      log = new SocketLog();
      logs.set(tabId, log);
    }
    return log;
  }

  async function connect(): Promise<SocketAnswer> {
    const state = store.getState();
    const tab = activeTabOf(state);
    if (tab?.draft.kind !== "websocket" || connections.has(tab.id)) return { ok: false, message: "" };
    const tabId = tab.id;
    const collection = state.collections.find((c) => c.id === tab.draft.collectionId) ?? null;
    const id = newId("ws", uuid);
    const controller = new AbortController();
    connections.set(tabId, { id, controller });
    const refuse = (message: string): SocketAnswer => {
      if (connections.get(tabId)?.controller === controller) connections.delete(tabId);
      store.dispatch({ type: "socket-status", tabId, status: { phase: "failed", message } });
      return { ok: false, message };
    };
    store.dispatch({ type: "socket-status", tabId, status: { phase: "connecting" } });
    // The authorisation is taken from where the request stands now, a token got first where one is due.
    const resolved = resolveAuth(tab.draft.auth, tab.draft, state);
    const answer = tokens.readyAuth(resolved, ownerOf(resolved.source, tabId), controller.signal);
    const ready = answer instanceof Promise ? await answer : answer;
    if (!ready.ok) return ready.cancelled ? refuse("Disconnected.") : refuse(ready.message);
    const sources = [selectedEnvironment(state), collection, globalsOf(state)];
    const prepared = prepareSocket({ ...tab.draft, auth: ready.auth }, sources, state.transport, id);
    if (!prepared.ok) return refuse(prepared.message);
    const log = logOf(tabId);
    const startedAt = now();
    // Kept like a send's: as typed, every secret masked.
    const entry = (outcome: Pick<HistoryEntry, "status" | "error">): HistoryEntry =>
      historyEntryOf(tab, outcome, now() - startedAt, shownUrl({ ...tab.draft, url: prepared.value.url }, sources));
    try {
      const ended = await native("SocketOpen", [prepared.value], controller.signal, {
        onEvent: (event) => {
          if (event.event === "socket-open")
            store.dispatch({
              type: "socket-status",
              tabId,
              status: { phase: "open", opened: event.data },
              entry: entry({ status: event.data.status }),
            });
          else if (event.event === "socket-messages") log.append(event.data.messages);
        },
      });
      store.dispatch({ type: "socket-status", tabId, status: { phase: "closed", ended } });
      return { ok: true };
    } catch (failure) {
      if (hasCode(failure, "cancelled")) {
        const ended = { code: 1001, reason: "", byServer: false };
        store.dispatch({ type: "socket-status", tabId, status: { phase: "closed", ended } });
        return { ok: true };
      }
      const message = messageOf(failure);
      store.dispatch({
        type: "socket-status",
        tabId,
        status: { phase: "failed", message },
        entry: entry({ status: 0, error: { code: "upstream", message } }),
      });
      return { ok: false, message };
    } finally {
      if (connections.get(tabId)?.controller === controller) connections.delete(tabId);
    }
  }

  /** The closing handshake; a connection that cannot start it is dropped. */
  async function disconnect(): Promise<void> {
    const tab = activeTabOf(store.getState());
    const connection = tab ? connections.get(tab.id) : undefined;
    if (!tab) return;
    const status = tab.socket;
    if (!connection) {
      // A tab reopened after its connection went shows it as it was; there is nothing to close.
      if (isLive(status)) {
        const ended = { code: 1006, reason: "", byServer: false };
        store.dispatch({ type: "socket-status", tabId: tab.id, status: { phase: "closed", ended } });
      }
      return;
    }
    if (status?.phase === "open")
      store.dispatch({ type: "socket-status", tabId: tab.id, status: { phase: "closing", opened: status.opened } });
    try {
      await native("SocketClose", [connection.id, { code: 1000, reason: "" }]);
    } catch {
      connection.controller.abort();
    }
  }

  async function sendOn(message: Parameters<typeof outgoingOf>[0] | null, ping: boolean): Promise<SocketAnswer> {
    const tab = activeTabOf(store.getState());
    const connection = tab ? connections.get(tab.id) : undefined;
    if (!connection || tab?.socket?.phase !== "open") return { ok: false, message: NOT_OPEN };
    if (message) {
      const problem = messageProblem(message);
      if (problem) return { ok: false, message: problem };
    }
    try {
      await native("SocketSend", [connection.id, message && !ping ? outgoingOf(message) : { kind: "ping", text: "" }]);
      return { ok: true };
    } catch (failure) {
      return { ok: false, message: messageOf(failure) };
    }
  }

  /** Keeps the message being written, or a kept draft, in the request. */
  function patchSocket(change: (parts: ReturnType<typeof socketPartsOf>) => ReturnType<typeof socketPartsOf>): void {
    const tab = activeTabOf(store.getState());
    if (tab?.draft.kind !== "websocket") return;
    store.dispatch({ type: "patch-draft", tabId: tab.id, patch: { websocket: change(socketPartsOf(tab.draft)) } });
  }

  function historyEntryOf(
    tab: Tab,
    outcome: Pick<HistoryEntry, "status" | "error">,
    timeMs: number,
    sentUrl: string | null,
  ): HistoryEntry {
    return {
      id: historyId(uuid),
      userId: "",
      workspaceId: store.getState().workspaceId,
      ...(tab.requestId === undefined ? {} : { requestId: tab.requestId }),
      status: outcome.status,
      timeMs: Math.max(0, Math.round(timeMs)),
      sizeBytes: 0,
      ...(outcome.error ? { error: outcome.error } : {}),
      snapshot: historySnapshotOf(tab.draft),
      ...(sentUrl === null ? {} : { sentUrl }),
      at: new Date(now()).toISOString(),
    };
  }

  return {
    socketLog: logOf,
    connectSocket: connect,
    disconnectSocket: disconnect,
    sendSocketMessage: (message: SocketMessageDraft) => sendOn(message, false),
    pingSocket: () => sendOn(null, true),
    clearSocketLog(tabId: string) {
      logs.get(tabId)?.clear();
    },
    setSocketProtocols: (protocols: string[]) => patchSocket((parts) => ({ ...parts, protocols })),
    setSocketCompose: (compose: SocketMessageDraft) => patchSocket((parts) => ({ ...parts, compose })),
    /** Keeps the message being written as a named draft. */
    keepSocketMessage(name: string) {
      patchSocket((parts) => ({
        ...parts,
        saved: [...parts.saved, { ...parts.compose, id: newId("msg", uuid), name: name.trim() || "Message" }],
      }));
    },
    /** Puts a kept draft back in the composer. */
    useSocketMessage: (id: string) =>
      patchSocket((parts) => {
        const kept = parts.saved.find((message) => message.id === id);
        return kept ? { ...parts, compose: { ...kept, id: "compose" } } : parts;
      }),
    removeSocketMessage: (id: string) =>
      patchSocket((parts) => ({ ...parts, saved: parts.saved.filter((message) => message.id !== id) })),
    /** Drops the connections of tabs being closed, and their logs. */
    dropSocketTabs(tabIds: readonly string[]) {
      for (const tabId of tabIds) {
        connections.get(tabId)?.controller.abort();
        logs.delete(tabId);
      }
    },
  };
}

export type SocketOperations = ReturnType<typeof createSocketOperations>;
