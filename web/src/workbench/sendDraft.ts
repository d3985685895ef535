// One send of a draft through the core, and how its answer becomes a tab's
// response or error.
import type { Request, Response } from "../model/bridgeRecords";
import type { HistoryEntry, RequestDraft } from "../model/documents";
import { codeOf, hasCode, messageOf, type NativeCode } from "../native/errors";
import { prepareRequest } from "./prepare";
import type { TabError, TabResponse } from "./state";
import type { VariableSource } from "./variables";

/** The core's Send as the workbench needs it; null when the core dropped a cancelled call. */
export type SendCall = (request: Request, signal: AbortSignal) => Promise<Response | null>;

/** `sent`: the request left for the server (and the failure is one of its way), not refused before. */
export type SendOutcome =
  | { kind: "response"; response: TabResponse }
  | { kind: "failed"; error: TabError; sent: boolean }
  | { kind: "cancelled" };

/** Codes the response pane explains on its own; every other failure reads as an upstream one. */
const KEPT_CODES: readonly NativeCode[] = ["timeout", "response_too_large", "too_many_redirects"];

export function tabResponseOf(response: Response): TabResponse {
  const location = response.headers.find((header) => header.name.toLowerCase() === "location");
  return {
    status: response.status,
    headers: response.headers.map((header) => ({ key: header.name, value: header.value, enabled: true })),
    body: response.body,
    encoding: response.encoding,
    timeMs: Math.round(response.durationMs),
    durationMs: response.durationMs,
    phases: response.phases,
    sizeBytes: response.sizeBytes,
    ...(response.redirectBlocked ? { redirectBlocked: response.redirectBlocked } : {}),
    ...(response.redirects && response.redirects.length > 0 ? { redirects: response.redirects } : {}),
    location: location?.value ?? "",
  };
}

/** A history entry brought in from a recording carries what was received then. */
export function recordedResponseOf(entry: HistoryEntry): TabResponse | null {
  if (!entry.recorded) return null;
  const { headers, body, encoding, phases } = entry.recorded;
  return tabResponseOf({
    status: entry.status,
    headers,
    body,
    encoding,
    phases,
    durationMs: entry.timeMs,
    sizeBytes: entry.sizeBytes,
  });
}

export function sendFailureOf(failure: unknown): SendOutcome {
  if (hasCode(failure, "cancelled")) return { kind: "cancelled" };
  const code = hasCode(failure, ...KEPT_CODES) ? codeOf(failure) : "upstream";
  return { kind: "failed", error: { message: messageOf(failure), code }, sent: true };
}

export async function sendDraft(
  draft: RequestDraft,
  environment: VariableSource,
  collection: VariableSource,
  signal: AbortSignal,
  send: SendCall,
): Promise<SendOutcome> {
  const prepared = prepareRequest(draft, environment, collection);
  if (!prepared.ok) {
    return { kind: "failed", error: { message: prepared.message, code: prepared.code ?? "upstream" }, sent: false };
  }
  if (signal.aborted) return { kind: "cancelled" };
  try {
    const response = await send(prepared.value, signal);
    if (signal.aborted || response === null) return { kind: "cancelled" };
    return { kind: "response", response: tabResponseOf(response) };
  } catch (failure) {
    if (signal.aborted) return { kind: "cancelled" };
    return sendFailureOf(failure);
  }
}
