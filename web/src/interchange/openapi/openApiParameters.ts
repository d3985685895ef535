// An operation's parameters as the parts of a request: query and header rows
// (required ones enabled, optional ones disabled), a cookie header, and path
// parameters as references to collection variables holding their examples.
import { limitDescription } from "../../model/body";
import type { KeyValueRow } from "../../model/documents";
import { VARIABLE_KEY } from "../collection/limits";
import { isRecord, member } from "../text";
import { exampleText, stringOf } from "./exampleText";
import { statedValue } from "./schemaExample";

type Json = Record<string, unknown>;

/** Headers the transport or the authorisation sets; a description's own rows for them are ignored. */
const IGNORED_HEADERS = new Set(["accept", "content-type", "authorization"]);

/** The value of a parameter: its example, one of its examples, or what its schema states. */
export function parameterValue(parameter: Json): unknown {
  if (Object.hasOwn(parameter, "example")) return parameter.example;
  const examples = member(parameter, "examples");
  if (isRecord(examples)) {
    const first = Object.values(examples)[0];
    if (isRecord(first) && Object.hasOwn(first, "value")) return first.value;
  }
  let schema = member(parameter, "schema");
  const content = member(parameter, "content");
  if (schema === undefined && isRecord(content)) schema = member(Object.values(content)[0], "schema");
  const stated = statedValue(schema);
  if (stated.found) return stated.value;
  const items = statedValue(member(schema, "items"));
  return items.found ? [items.value] : "";
}

function valueText(value: unknown, separator = ","): string {
  return Array.isArray(value) ? value.map((item) => exampleText(item)).join(separator) : exampleText(value);
}

/** Path-level parameters, overridden by the operation's own of the same name and place. */
export function mergedParameters(pathItem: Json, operation: Json): Json[] {
  const byKey = new Map<string, Json>();
  for (const list of [pathItem.parameters, operation.parameters]) {
    if (!Array.isArray(list)) continue;
    for (const parameter of list) {
      if (isRecord(parameter) && typeof parameter.name === "string") {
        byKey.set(`${stringOf(parameter.in)}:${parameter.name}`, parameter);
      }
    }
  }
  return [...byKey.values()];
}

export interface ParameterParts {
  path: string;
  params: KeyValueRow[];
  headers: KeyValueRow[];
}

export interface PathVariables {
  /** A collection variable for a path parameter, with its example; the first definition of a name wins. */
  define(name: string, value: string): void;
  leaveOut(name: string, reason: string): void;
}

function row(parameter: Json, value: string): KeyValueRow {
  const made: KeyValueRow = { key: stringOf(parameter.name), value, enabled: parameter.required === true };
  const description = limitDescription(stringOf(parameter.description));
  if (description !== "") made.description = description;
  return made;
}

/**
 * A path template's `{name}` written as the `{{name}}` reference of a
 * collection variable. When requests hold path variables of their own, this
 * is where `{name}` becomes one of them instead.
 */
function placePathParameter(path: string, name: string, value: string, variables: PathVariables): string {
  if (!VARIABLE_KEY.test(name)) {
    variables.leaveOut(name, "Variable keys must start with a letter or underscore.");
    return path;
  }
  variables.define(name, value);
  return path.split(`{${name}}`).join(`{{${name}}}`);
}

export function readParameters(path: string, parameters: readonly Json[], variables: PathVariables): ParameterParts {
  const parts: ParameterParts = { path, params: [], headers: [] };
  const cookies: string[] = [];
  let cookieRequired = false;
  for (const parameter of parameters) {
    const name = stringOf(parameter.name);
    const value = parameterValue(parameter);
    switch (parameter.in) {
      case "path":
        parts.path = placePathParameter(parts.path, name, valueText(value), variables);
        break;
      case "query":
        // A list is written as one row per item, as the default form style explodes it.
        if (Array.isArray(value) && parameter.explode !== false && value.length > 0) {
          for (const item of value) parts.params.push(row(parameter, exampleText(item)));
        } else parts.params.push(row(parameter, valueText(value)));
        break;
      case "header":
        if (!IGNORED_HEADERS.has(name.toLowerCase())) parts.headers.push(row(parameter, valueText(value)));
        break;
      case "cookie":
        cookies.push(`${name}=${valueText(value)}`);
        cookieRequired ||= parameter.required === true;
        break;
    }
  }
  // Segments the document templates without declaring them are variables too, with no example.
  for (const match of parts.path.matchAll(/(?<!\{)\{([^{}]+)\}(?!\})/g)) {
    const name = match[1] as string;
    if (VARIABLE_KEY.test(name)) parts.path = placePathParameter(parts.path, name, "", variables);
  }
  if (cookies.length > 0) parts.headers.push({ key: "Cookie", value: cookies.join("; "), enabled: cookieRequired });
  return parts;
}
