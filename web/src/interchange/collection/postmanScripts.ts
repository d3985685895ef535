// The `event` scripts of a Postman item: "prerequest" and "test" become the
// item's pre-request and post-response scripts, marked as imported so that
// they wait for the user's leave to run.
import type { Script, ScriptPhase, Scripts } from "../../model/documents";
import { isRecord, isSet, member, readText } from "../text";
import { MAX_SCRIPT, Reason } from "./limits";

const PHASE_OF: Record<string, ScriptPhase> = { prerequest: "preRequest", test: "postResponse" };
const KIND_OF: Record<ScriptPhase, string> = { preRequest: "pre-request script", postResponse: "test script" };

/** The text of `exec`: lines as a list, or one text; anything else has none. */
function execText(exec: unknown): string | null {
  if (typeof exec === "string") return exec;
  if (Array.isArray(exec) && exec.every((line) => typeof line === "string")) return exec.join("\n");
  return null;
}

/** The scripts of the events; `fail` hears of each one left out, by the kind of script. */
export function readScripts(events: unknown, fail: (kind: string, reason: string) => void): Scripts | undefined {
  if (!Array.isArray(events)) return undefined;
  const texts: Partial<Record<ScriptPhase, string[]>> = {};
  for (const event of events) {
    if (!isRecord(event)) continue;
    const phase = PHASE_OF[readText(member(event, "listen"))];
    if (!phase) continue;
    const script = member(event, "script");
    const text = execText(isRecord(script) ? member(script, "exec") : script);
    if (text === null || text.trim() === "") {
      // A script kept elsewhere is never fetched.
      if (isRecord(script) && readText(member(script, "src")) !== "") fail(KIND_OF[phase], Reason.scriptElsewhere);
      continue;
    }
    if (isSet(member(event, "disabled"))) fail(KIND_OF[phase], Reason.scriptDisabled);
    else texts[phase] = [...(texts[phase] ?? []), text];
  }
  const scripts: Scripts = {};
  for (const phase of ["preRequest", "postResponse"] as const) {
    const parts = texts[phase];
    if (!parts) continue;
    const source = parts.join("\n");
    if (source.length > MAX_SCRIPT) fail(KIND_OF[phase], Reason.scriptTooLong);
    else scripts[phase] = { source, imported: true } satisfies Script;
  }
  return Object.keys(scripts).length > 0 ? scripts : undefined;
}
