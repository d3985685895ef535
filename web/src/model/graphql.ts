// A GraphQL body and what it puts on the wire: a JSON object with the query,
// the variables and the operation name, posted, or the same three as query
// parameters when the method is GET.
import type { GraphqlParts, RequestBody } from "./documents";

export const NO_GRAPHQL_PARTS: GraphqlParts = { variables: "", operationName: "" };

export const VARIABLES_NOT_JSON = "The GraphQL variables are not valid JSON.";
export const VARIABLES_NOT_OBJECT = "The GraphQL variables must be a JSON object.";

export function graphqlPartsOf(body: Pick<RequestBody, "graphql">): GraphqlParts {
  return body.graphql ?? NO_GRAPHQL_PARTS;
}

/** Why the variables text cannot be sent, or null; blank text means no variables. */
export function variablesProblem(text: string): string | null {
  if (text.trim() === "") return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return VARIABLES_NOT_JSON;
  }
  return value !== null && typeof value === "object" && !Array.isArray(value) ? null : VARIABLES_NOT_OBJECT;
}

/**
 * The members of the JSON body, each a JSON text. The variables go out as
 * typed (trimmed), so numbers beyond double precision reach the server as
 * written.
 */
function members(query: string, parts: GraphqlParts): [string, string][] {
  const written: [string, string][] = [["query", JSON.stringify(query)]];
  const variables = parts.variables.trim();
  if (variables !== "") written.push(["variables", variables]);
  const operationName = parts.operationName.trim();
  if (operationName !== "") written.push(["operationName", JSON.stringify(operationName)]);
  return written;
}

/** The JSON body a POST carries. */
export function graphqlJsonText(query: string, parts: GraphqlParts): string {
  return `{${members(query, parts)
    .map(([key, value]) => `"${key}":${value}`)
    .join(",")}}`;
}

/** The same object laid out for reading, as a json body shows it after a change of mode. */
export function graphqlJsonDisplay(query: string, parts: GraphqlParts): string {
  const lines = members(query, parts).map(([key, value]) => `  "${key}": ${value.replace(/\n/g, "\n  ")}`);
  return `{\n${lines.join(",\n")}\n}`;
}

/**
 * The query a GET carries, in the order servers document it. Every character
 * outside the unreserved set is escaped, braces included: the query is full of
 * them, and strict servers refuse a raw brace in a URL.
 */
export function graphqlQueryText(query: string, parts: GraphqlParts): string {
  const pairs: [string, string][] = [["query", query]];
  const variables = parts.variables.trim();
  if (variables !== "") pairs.push(["variables", variables]);
  const operationName = parts.operationName.trim();
  if (operationName !== "") pairs.push(["operationName", operationName]);
  return pairs.map(([key, value]) => `${key}=${encodeURIComponent(value)}`).join("&");
}

/** The URL with the GraphQL query after its own; the URL is already in its sent form. */
export function withGraphqlQuery(url: string, query: string): string {
  if (query === "") return url;
  return `${url}${url.includes("?") ? "&" : "?"}${query}`;
}

export function sendsAsQuery(method: string): boolean {
  return method.toUpperCase() === "GET";
}

export interface GraphqlWire {
  /** A json body for a POST, no body for a GET. */
  body: RequestBody;
  /** The encoded query a GET adds after the rest of the URL; empty for a POST. */
  query: string;
}

/** How a GraphQL body goes out for the method. */
export function graphqlOnWire(body: RequestBody, method: string): GraphqlWire {
  const parts = graphqlPartsOf(body);
  if (sendsAsQuery(method))
    return { body: { mode: "none", content: "" }, query: graphqlQueryText(body.content, parts) };
  return { body: { mode: "json", content: graphqlJsonText(body.content, parts) }, query: "" };
}

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

/**
 * A JSON text that is already a GraphQL request ({"query": …}) becomes a
 * GraphQL body with its parts; any other text is taken as the query.
 */
export function graphqlBodyFrom(text: string): RequestBody {
  let value: unknown = null;
  try {
    value = JSON.parse(text);
  } catch {
    // Not JSON: the text itself is the query.
  }
  if (!isObject(value) || typeof value.query !== "string") {
    return { mode: "graphql", content: text, graphql: { ...NO_GRAPHQL_PARTS } };
  }
  const variables = isObject(value.variables) ? JSON.stringify(value.variables, null, 2) : "";
  const operationName = typeof value.operationName === "string" ? value.operationName : "";
  return { mode: "graphql", content: value.query, graphql: { variables, operationName } };
}
