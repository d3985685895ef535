// `{{name}}` references: where they are in a text, what the display shows for
// them, and how they are filled at send time.
import type { Collection, Environment, GlobalVariables, Variable } from "../model/documents";

/** A variable source as resolution reads it; a missing source contributes nothing. */
export type VariableSource = Pick<Environment | Collection | GlobalVariables, "variables"> | null | undefined;

/**
 * The sources a send fills from, highest precedence first: the values scripts
 * set for this send alone, iteration data, the environment, the collection,
 * then the workspace's globals.
 */
export type VariableSources = readonly VariableSource[];

export type LookupResult = { kind: "value"; value: string } | { kind: "secret" } | { kind: "missing" };

export type TemplateSegment =
  | { type: "text"; text: string }
  | { type: "var"; raw: string; key: string; hit: LookupResult; start: number; end: number };

export type VarSegment = Extract<TemplateSegment, { type: "var" }>;

export function referencePattern(): RegExp {
  return /\{\{\s*([^{}]+?)\s*\}\}/g;
}

export const MAX_NESTING = 16;

function hitOf(variable: Variable): LookupResult {
  return variable.secret ? { kind: "secret" } : { kind: "value", value: variable.value ?? "" };
}

/**
 * The variable a reference stands for: the first enabled namesake of the
 * first source that has one. The display and the send use this one lookup, so
 * what the URL field shows is what goes out.
 */
function findVariable(name: string, sources: VariableSources): Variable | undefined {
  for (const source of sources) {
    const found = source?.variables.find((variable) => variable.enabled && variable.key === name);
    if (found) return found;
  }
  return undefined;
}

export function lookupVariable(
  name: string,
  environment: VariableSource,
  collection: VariableSource,
  globals?: VariableSource,
): LookupResult {
  const found = findVariable(name, [environment, collection, globals]);
  return found ? hitOf(found) : { kind: "missing" };
}

export function splitTemplate(
  text: string,
  environment: VariableSource,
  collection: VariableSource,
  globals?: VariableSource,
): TemplateSegment[] {
  const segments: TemplateSegment[] = [];
  let last = 0;
  for (const match of text.matchAll(referencePattern())) {
    const start = match.index;
    if (start > last) segments.push({ type: "text", text: text.slice(last, start) });
    const raw = match[0];
    const key = match[1] ?? "";
    segments.push({
      type: "var",
      raw,
      key,
      hit: lookupVariable(key, environment, collection, globals),
      start,
      end: start + raw.length,
    });
    last = start + raw.length;
  }
  if (last < text.length || segments.length === 0) segments.push({ type: "text", text: text.slice(last) });
  return segments;
}

/** The reference whose span covers `position`, counting the position just after its closing braces. */
export function variableAt(
  text: string,
  position: number,
  environment: VariableSource,
  collection: VariableSource,
  globals?: VariableSource,
): VarSegment | null {
  for (const segment of splitTemplate(text, environment, collection, globals)) {
    if (segment.type === "var" && segment.start <= position && position <= segment.end) return segment;
  }
  return null;
}

/** The code of a send refused because a reference has no variable: the pane offers to open the environment. */
export const UNKNOWN_VARIABLE_CODE = "unknown_variable";

export class PreparationError extends Error {
  override readonly name = "PreparationError";
  constructor(
    message: string,
    readonly code = "upstream",
  ) {
    super(message);
  }
}

export interface Filler {
  /** Fills every reference of the text; throws a PreparationError with the message to show. */
  fill(text: string): string;
  /** A secret variable has been substituted by some earlier `fill`. */
  readonly usedSecret: boolean;
}

/** The message of a reference that no variable answers. */
export function unknownVariableMessage(name: string): string {
  return `Unknown variable '{{${name}}}'.`;
}

/**
 * Fills references at send time. With `secretMask`, every secret variable is
 * filled with that text instead of its value: the form of a request that may
 * be shown and kept.
 */
export function createFiller(sources: VariableSources, secretMask?: string): Filler {
  let usedSecret = false;
  const fillAt = (text: string, depth: number): string =>
    text.replace(referencePattern(), (_raw, name: string) => {
      const variable = findVariable(name, sources);
      if (!variable) throw new PreparationError(unknownVariableMessage(name), UNKNOWN_VARIABLE_CODE);
      if (depth >= MAX_NESTING) throw new PreparationError("A variable refers to itself.");
      const value = variable.value ?? "";
      if (variable.secret) {
        usedSecret = true;
        if (secretMask !== undefined) return secretMask;
        if (value === "") throw new PreparationError(`The secret variable '{{${name}}}' has no value.`);
      }
      return fillAt(value, depth + 1);
    });
  return {
    fill: (text) => fillAt(text, 0),
    get usedSecret() {
      return usedSecret;
    },
  };
}
