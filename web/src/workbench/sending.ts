// Sending the active tab: its cancel signal, the pause before Cancel is
// offered, the question about scripts that came with an import, the send
// flow with its scripts, and where the result lands.
import type { HistoryEntry, RequestDraft } from "../model/documents";
import { historyId, type UuidSource } from "../model/ids";
import { codeOf, messageOf } from "../native/errors";
import { historySnapshotOf } from "./drafts";
import { ownerOf, resolveAuth } from "./inheritedAuth";
import { IMPORTED_LEFT_OUT, runnableChain, scriptChainOf, type TrustState, trustStateOf } from "./scriptChain";
import { type FlowReport, type FlowResult, runScriptedSend, type ScriptSource } from "./scriptFlow";
import { pageHost, type RunScriptCall } from "./scriptHost";
import type { ScriptFailure } from "../model/scriptJob";
import { type SendCall, tabResponseOf } from "./sendDraft";
import { activeTabOf, globalsOf, selectedEnvironment, type Tab, type TabResponse } from "./state";
import type { WorkbenchStore } from "./store";
import type { TokenOperations } from "./tokenOperations";

export const CANCEL_READY_MS = 300;
/** What a tab shows after its send was cancelled: the pane offers Retry. */
export const CANCELLED_ERROR = { code: "cancelled", message: "Cancelled." } as const;
const CURL_TEXT = /^curl\s/i;

/** The user's answer to "This collection has scripts. Run them?"; "dismissed" ends the send. */
export type TrustAnswer = "allow" | "deny" | "dismissed";

export interface SenderDeps {
  store: WorkbenchStore;
  send: SendCall;
  runScript: RunScriptCall;
  now: () => number;
  uuid: UuidSource;
  /** The time limit of each script; the core's default when it gives none. */
  scriptTimeLimitMs?: () => number | undefined;
  /** Makes an OAuth 2.0 token ready before the send; without it the token in hand is sent. */
  tokens?: Pick<TokenOperations, "readyAuth">;
}

export interface Sender {
  /** Ends with the response the active tab got from this send; null when it failed, was cancelled or never started. */
  send(): Promise<TabResponse | null>;
  cancel(): void;
  /** Fires the signals of those tabs that are sending. */
  cancelTabs(tabIds: readonly string[]): void;
  /** The answer to the open question about a collection's scripts. */
  answerTrust(answer: TrustAnswer): void;
}

function placeOf(failure: ScriptFailure): string {
  return failure.line > 0 ? ` at line ${failure.line}, column ${failure.column}` : "";
}

function sentence(text: string): string {
  return /[.!?]$/.test(text) ? text : `${text}.`;
}

/** What the response pane says when a pre-request script stopped the send. */
export function stoppedMessage(source: ScriptSource, failure: ScriptFailure): string {
  return sentence(`The request was not sent: “${source.name}” failed${placeOf(failure)}. ${failure.message}`);
}

/** What a run reports when a post-response script failed after the response came. */
export function scriptFailedMessage(source: ScriptSource, failure: ScriptFailure): string {
  return sentence(`“${source.name}” failed${placeOf(failure)}. ${failure.message}`);
}

/** A report worth keeping: some script ran or the console has something to say. */
function keptReport(report: FlowReport): FlowReport | undefined {
  return report.ran > 0 || report.console.length > 0 ? report : undefined;
}

export function createSender({ store, send, runScript, now, uuid, scriptTimeLimitMs, tokens }: SenderDeps): Sender {
  const signals = new Map<string, AbortController>();
  let pendingTrust: { tabId: string; settle: (answer: TrustAnswer) => void } | null = null;

  function askTrust(tabId: string, collectionId: string, signal: AbortSignal): Promise<TrustAnswer> {
    return new Promise((resolve) => {
      const settle = (answer: TrustAnswer) => {
        if (pendingTrust?.settle !== settle) return;
        pendingTrust = null;
        signal.removeEventListener("abort", dismiss);
        store.dispatch({ type: "trust-prompt", prompt: null });
        resolve(answer);
      };
      const dismiss = () => settle("dismissed");
      pendingTrust?.settle("dismissed");
      pendingTrust = { tabId, settle };
      signal.addEventListener("abort", dismiss);
      store.dispatch({ type: "trust-prompt", prompt: { tabId, collectionId } });
    });
  }

  /** Asks when needed and records the answer on the collection; null when the send is to end. */
  async function trustFor(tab: Tab, signal: AbortSignal): Promise<TrustState | null> {
    const collectionId = tab.draft.collectionId;
    const answer = await askTrust(tab.id, collectionId, signal);
    if (answer === "dismissed") return null;
    const collection = store.getState().collections.find((candidate) => candidate.id === collectionId);
    const scriptTrust = answer === "allow" ? "allowed" : "denied";
    if (collection) store.dispatch({ type: "collection-upsert", collection: { ...collection, scriptTrust } });
    return answer === "allow" ? "run" : "leave-out";
  }

  function land(tab: Tab, result: FlowResult, startedAt: number): TabResponse | null {
    const tabId = tab.id;
    if (result.kind === "cancelled") {
      // A send ended at the question leaves no trace; one the user cancelled says so, with Retry.
      if (result.atQuestion) store.dispatch({ type: "send-idle", tabId });
      else store.dispatch({ type: "send-fail", tabId, error: { ...CANCELLED_ERROR } });
      return null;
    }
    const report = keptReport(result.report);
    if (result.kind === "stopped") {
      const failed = result.report.failure;
      const message = failed ? stoppedMessage(failed.source, failed.failure) : "The request was not sent.";
      store.dispatch({ type: "send-fail", tabId, error: { code: "script", message }, ...(report ? { report } : {}) });
      return null;
    }
    if (result.kind === "failed") {
      // A failure on the way is kept like an answer; a request refused before it left is not.
      const timeMs = Math.max(0, Math.round(now() - startedAt));
      const failure = { status: 0, timeMs, sizeBytes: 0, error: { ...result.error } };
      const entry = result.left ? historyEntry(tab, result.sent, failure, result.sentUrl) : undefined;
      store.dispatch({
        type: "send-fail",
        tabId,
        error: result.error,
        ...(entry ? { entry } : {}),
        ...(report ? { report } : {}),
      });
      return null;
    }
    const response = tabResponseOf(result.response);
    const entry = historyEntry(tab, result.sent, response, result.sentUrl);
    store.dispatch({ type: "send-ok", tabId, response, entry, ...(report ? { report } : {}) });
    store.dispatch({ type: "mobile", pane: "response" });
    // A tab closed meanwhile keeps nothing.
    const held = store.getState().tabs.find((candidate) => candidate.id === tabId)?.response;
    return held === response ? response : null;
  }

  function historyEntry(
    tab: Tab,
    sent: RequestDraft,
    outcome: Pick<HistoryEntry, "status" | "timeMs" | "sizeBytes" | "error">,
    sentUrl: string | undefined,
  ): HistoryEntry {
    return {
      id: historyId(uuid),
      userId: "",
      workspaceId: "guest",
      ...(tab.requestId === undefined ? {} : { requestId: tab.requestId }),
      status: outcome.status,
      timeMs: outcome.timeMs,
      sizeBytes: outcome.sizeBytes,
      ...(outcome.error ? { error: outcome.error } : {}),
      snapshot: historySnapshotOf(sent),
      ...(sentUrl === undefined ? {} : { sentUrl }),
      at: new Date(now()).toISOString(),
    };
  }

  async function flow(tab: Tab, signal: AbortSignal): Promise<FlowResult> {
    const state = store.getState();
    const collection = state.collections.find((candidate) => candidate.id === tab.draft.collectionId);
    const chain = scriptChainOf(state, tab.draft, tab.requestId ?? "", tab.name);
    const known = trustStateOf(collection, chain);
    const trust = known === "ask" ? await trustFor(tab, signal) : known;
    if (trust === null) return { kind: "cancelled", atQuestion: true };
    // The question may have taken a while: the scopes are read as they are now.
    const current = store.getState();
    const environment = selectedEnvironment(current);
    const globals = globalsOf(current);
    const timeLimitMs = scriptTimeLimitMs?.();
    const host = pageHost({
      store,
      send,
      runScript,
      signal,
      owners: { environment: environment?.id ?? "", collection: collection?.id ?? "", globals: current.workspaceId },
      onProgress: (progress) => store.dispatch({ type: "send-progress", tabId: tab.id, progress }),
    });
    // The authorisation is taken from where it stands now: a moved request inherits from its new place.
    const resolved = resolveAuth(tab.draft.auth, tab.draft, current);
    const answer = tokens ? tokens.readyAuth(resolved, ownerOf(resolved.source, tab.id), signal) : null;
    const ready = answer instanceof Promise ? await answer : (answer ?? { ok: true as const, auth: resolved.auth });
    if (!ready.ok) {
      if (ready.cancelled || signal.aborted) return { kind: "cancelled" };
      const report: FlowReport = { ran: 0, testsRan: false, tests: [], console: [] };
      return { kind: "failed", error: { message: ready.message, code: "upstream" }, sent: tab.draft, report };
    }
    return runScriptedSend(
      {
        draft: { ...tab.draft, auth: ready.auth },
        chain: runnableChain(chain, trust),
        scopes: {
          environment: environment ? environment.variables : null,
          collection: current.collections.find((candidate) => candidate.id === collection?.id)?.variables ?? [],
          globals: globals?.variables ?? [],
        },
        requestId: tab.requestId ?? "",
        requestName: tab.name,
        single: true,
        ...(timeLimitMs === undefined ? {} : { timeLimitMs }),
        notes: trust === "leave-out" ? [IMPORTED_LEFT_OUT] : [],
        transport: current.transport,
      },
      host,
    );
  }

  async function sendActive(): Promise<TabResponse | null> {
    const tab = activeTabOf(store.getState());
    if (!tab || tab.sending || CURL_TEXT.test(tab.draft.url.trim())) return null;
    const tabId = tab.id;
    signals.get(tabId)?.abort();
    const controller = new AbortController();
    signals.set(tabId, controller);
    store.dispatch({ type: "send-start", tabId });
    const timer = setTimeout(() => store.dispatch({ type: "cancel-ready", tabId }), CANCEL_READY_MS);
    const startedAt = now();
    try {
      let result: FlowResult;
      try {
        result = await flow(tab, controller.signal);
      } catch (error) {
        const report: FlowReport = { ran: 0, testsRan: false, tests: [], console: [] };
        result = {
          kind: "failed",
          error: { message: messageOf(error), code: codeOf(error) || "error" },
          sent: tab.draft,
          report,
        };
      }
      return land(tab, result, startedAt);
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
    answerTrust(answer) {
      pendingTrust?.settle(answer);
    },
  };
}
