// The text of an import read as JSON, else as YAML. YAML's aliases share one
// value among many places; a file that nests them expands a few lines into
// billions of values, so the expanded size is measured before anything
// walks the document, and such a file is refused.
import { CORE_SCHEMA, load, mergeTag } from "js-yaml";
import { validationError } from "../../model/apiError";
import { isRecord } from "../text";
import { Refusal } from "./limits";

const SCHEMA = CORE_SCHEMA.withTags(mergeTag);

/** More values than a 10 MB text can write out; a document whose aliases expand past it is refused. */
const MAX_EXPANDED_VALUES = 5_000_000;

/** A top-level key that marks the text as one of the YAML formats read here. */
const YAML_FORMAT_KEY = /^(?:openapi|swagger|_type|__export_format|type|info|log)\s*:/m;

function children(value: object): unknown[] {
  return Array.isArray(value) ? value : Object.values(value);
}

/**
 * The number of values the document holds once every alias is written out,
 * counted with each shared value measured once; false past the bound or for
 * a value that contains itself.
 */
function withinExpansion(root: unknown): boolean {
  const sizes = new Map<object, number>();
  const open = new Set<object>();
  const stack: { value: object; entered: boolean }[] = [];
  if (typeof root === "object" && root !== null) stack.push({ value: root, entered: false });
  while (stack.length > 0) {
    const frame = stack[stack.length - 1] as { value: object; entered: boolean };
    if (!frame.entered) {
      frame.entered = true;
      open.add(frame.value);
      for (const child of children(frame.value)) {
        if (typeof child !== "object" || child === null || sizes.has(child)) continue;
        if (open.has(child)) return false;
        stack.push({ value: child, entered: false });
      }
      continue;
    }
    stack.pop();
    open.delete(frame.value);
    let size = 1;
    for (const child of children(frame.value)) {
      size += typeof child === "object" && child !== null ? (sizes.get(child) ?? 0) : 1;
    }
    if (size > MAX_EXPANDED_VALUES) return false;
    sizes.set(frame.value, size);
  }
  return true;
}

function readYaml(text: string): unknown {
  let document: unknown;
  try {
    document = load(text, { schema: SCHEMA });
  } catch (error) {
    // Prose or a broken JSON text is not a YAML file anyone meant to import.
    if (!YAML_FORMAT_KEY.test(text)) throw validationError(Refusal.notRecognised);
    const line = isRecord(error) && isRecord(error.mark) ? error.mark.line : undefined;
    throw validationError(
      typeof line === "number"
        ? `This YAML file could not be read (line ${line + 1}).`
        : "This YAML file could not be read.",
    );
  }
  if (!withinExpansion(document)) throw validationError(Refusal.yamlAliases);
  return document;
}

/** The parsed document; texts that are neither JSON nor YAML are refused. */
export function parseDocument(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    // A text that opens like JSON was meant as JSON: reading it as YAML would only blur the answer.
    if (text.startsWith("{") || text.startsWith("[")) throw validationError(Refusal.notRecognised);
    return readYaml(text);
  }
}
