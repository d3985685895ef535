// The send through the core, and how its answer becomes a tab's response or
// error.
import type { Request, Response } from "../model/bridgeRecords";
import type { HistoryEntry } from "../model/documents";
import { codeOf, hasCode, messageOf, type NativeCode } from "../native/errors";
import type { NativeEvent } from "../native/events";
import type { SendAnswer } from "./scriptFlow";
import type { TabError, TabResponse } from "./state";

/** What the core tells of a send while it runs: how far a large one has come, a response as it streams. */
export type TransferListener = (event: NativeEvent) => void;

/** The core's Send as the workbench needs it; null when the core dropped a cancelled call. */
export type SendCall = (
  request: Request,
  signal: AbortSignal,
  onTransfer?: TransferListener,
) => Promise<Response | null>;

export type SendOutcome =
  { kind: "response"; response: TabResponse } | { kind: "failed"; error: TabError } | { kind: "cancelled" };

/** Codes the response pane explains on its own; every other failure reads as an upstream one. */
const KEPT_CODES: readonly NativeCode[] = ["timeout", "response_too_large", "disk_full", "too_many_redirects"];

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
    location: location?.value ?? "",
    ...(response.hops ? { hops: response.hops } : {}),
    ...(response.partial ? { partial: true } : {}),
    ...(response.bodyId ? { bodyId: response.bodyId } : {}),
    ...(response.events ? { events: response.events } : {}),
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
  return { kind: "failed", error: { message: messageOf(failure), code } };
}

/** The core's Send as the send flow's host calls it: an answer, never a throw. */
export async function sendThrough<S extends { readonly aborted: boolean } = AbortSignal>(
  send: (request: Request, signal: S, onTransfer?: TransferListener) => Promise<Response | null>,
  request: Request,
  signal: S,
  onTransfer?: TransferListener,
): Promise<SendAnswer> {
  if (signal.aborted) return { kind: "cancelled" };
  try {
    const response = await send(request, signal, onTransfer);
    if (signal.aborted || response === null) return { kind: "cancelled" };
    return { kind: "response", response };
  } catch (failure) {
    if (signal.aborted) return { kind: "cancelled" };
    const outcome = sendFailureOf(failure);
    return outcome.kind === "failed" ? outcome : { kind: "cancelled" };
  }
}
