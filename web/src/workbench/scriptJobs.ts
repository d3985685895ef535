// Between a draft and the request a script sees: the request a job carries,
// and the draft that a pre-request script's changes make of it. Only what a
// script changed is taken from it, so a send whose scripts leave the request
// alone goes out exactly as it would without them.
import type { RequestDraft, ScriptPhase } from "../model/documents";
import { encodeFormRows } from "../model/formCodec";
import type { JobRequest } from "../model/scriptJob";
import { isSendableRow } from "./prepare";

export const PHASE_LABELS: Record<ScriptPhase, string> = {
  preRequest: "Pre-request",
  postResponse: "Post-response",
};

/** How a script is named in its errors and in the console: "Login › Post-response". */
export function scriptName(ownerName: string, phase: ScriptPhase): string {
  return `${ownerName} › ${PHASE_LABELS[phase]}`;
}

/** The draft as a script sees it: the whole address with the params that go out, references in place. */
export function jobRequestOf(draft: RequestDraft): JobRequest {
  const query = encodeFormRows(draft.params.filter(isSendableRow));
  const hash = draft.url.indexOf("#");
  const address = hash < 0 ? draft.url : draft.url.slice(0, hash);
  const url = query === "" ? address : `${address}${address.includes("?") ? "&" : "?"}${query}`;
  return { method: draft.method, url, headers: draft.headers, body: draft.body };
}

function sameJson(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/**
 * The draft that goes out after the pre-request scripts: a changed address is
 * sent as the script left it, params and all; changed headers, body or
 * method replace the draft's.
 */
export function draftAfterScripts(draft: RequestDraft, before: JobRequest, after: JobRequest): RequestDraft {
  let next = draft;
  if (after.url !== before.url) next = { ...next, url: after.url, params: [] };
  if (after.method !== before.method) next = { ...next, method: after.method.toUpperCase() };
  if (!sameJson(after.headers, before.headers)) next = { ...next, headers: after.headers };
  if (!sameJson(after.body, before.body)) next = { ...next, body: after.body };
  return next;
}
