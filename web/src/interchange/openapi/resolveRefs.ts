// `$ref`s resolved inside the document by the ref-parser library. Nothing is
// ever fetched: references to other files or to addresses are left as they
// are and reported, and a reference that only leads back to itself refuses
// the document. Recursive schemas are fine: they become cycles that the
// readers walk with a bound.
import { dereference } from "@apidevtools/json-schema-ref-parser";
import { validationError } from "../../model/apiError";
import { Refusal } from "../collection/limits";
import { isRecord } from "../text";

/** Deeper than any real description nests; deeper documents are refused, not walked. */
const MAX_DEPTH = 400;

/** Every `$ref` text in the value, each object visited once however often it is shared. */
function refsIn(root: unknown): string[] {
  const refs: string[] = [];
  const seen = new Set<object>();
  const stack: unknown[] = [root];
  while (stack.length > 0) {
    const value = stack.pop();
    if (typeof value !== "object" || value === null || seen.has(value)) continue;
    seen.add(value);
    if (Array.isArray(value)) {
      for (const item of value) stack.push(item);
      continue;
    }
    const ref = (value as Record<string, unknown>).$ref;
    if (typeof ref === "string") refs.push(ref);
    for (const item of Object.values(value)) stack.push(item);
  }
  return refs;
}

export interface ResolvedDocument {
  document: Record<string, unknown>;
  /** References to other files or addresses, each once, in no particular order. */
  remoteRefs: string[];
}

export async function resolveRefs(document: Record<string, unknown>, keepSiblings: boolean): Promise<ResolvedDocument> {
  const remoteRefs = [...new Set(refsIn(document).filter((ref) => !ref.startsWith("#")))];
  let resolved: unknown;
  try {
    resolved = await dereference(document, {
      resolve: { external: false, file: false, http: false },
      dereference: {
        circular: true,
        maxDepth: MAX_DEPTH,
        ...(keepSiblings ? { preservedProperties: ["description", "summary"] } : {}),
      },
    });
  } catch (error) {
    if (error instanceof RangeError) throw validationError("This document is nested too deeply to be read.");
    throw validationError(Refusal.missingRef);
  }
  if (!isRecord(resolved)) throw validationError(Refusal.notRecognised);
  if (refsIn(resolved).some((ref) => ref.startsWith("#"))) throw validationError(Refusal.refLoop);
  return { document: resolved, remoteRefs };
}
