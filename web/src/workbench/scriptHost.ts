// The send flow's host in the page: scripts run in the core's script helper,
// sends go through the core's Send, and what scripts set lands in the
// workbench state, which the save queue keeps.
import type { Job, Outcome } from "../model/scriptJob";
import { codeOf, hasCode, messageOf } from "../native/errors";
import type { FlowHost, LastingScope, ScriptAnswer } from "./scriptFlow";
import { type TransferListener, type SendCall, sendThrough } from "./sendDraft";
import type { WorkbenchStore } from "./store";

/** The core's RunScript as the workbench needs it. */
export type RunScriptCall = (job: Job, signal: AbortSignal) => Promise<Outcome>;

/** `signal` is the page's AbortSignal, or what stands for one where there is none. */
export async function runThrough<S extends { readonly aborted: boolean } = AbortSignal>(
  run: (job: Job, signal: S) => Promise<Outcome>,
  job: Job,
  signal: S,
): Promise<ScriptAnswer> {
  if (signal.aborted) return { kind: "cancelled" };
  try {
    const outcome = await run(job, signal);
    return signal.aborted ? { kind: "cancelled" } : { kind: "outcome", outcome };
  } catch (failure) {
    if (signal.aborted || hasCode(failure, "cancelled")) return { kind: "cancelled" };
    return { kind: "failed", error: { code: codeOf(failure), message: messageOf(failure) } };
  }
}

export interface PageHostDeps {
  store: WorkbenchStore;
  send: SendCall;
  runScript: RunScriptCall;
  signal: AbortSignal;
  /** The ids the lasting scopes had when the send started. */
  owners: Record<LastingScope, string>;
  /** Hears how the user's own request goes (not a script's). */
  onTransfer?: TransferListener;
  /** The tab of the user's own request, whose body the core keeps. */
  tabId?: string;
}

export function pageHost({ store, send, runScript, signal, owners, onTransfer, tabId }: PageHostDeps): FlowHost {
  return {
    runScript: (job) => runThrough(runScript, job, signal),
    send: (request) =>
      sendThrough(send, tabId === undefined ? request : { ...request, tab: tabId }, signal, onTransfer),
    keepChanges(scope, changes) {
      const ownerId = owners[scope];
      if (ownerId !== "") store.dispatch({ type: "scope-changes", scope, ownerId, changes });
    },
  };
}
