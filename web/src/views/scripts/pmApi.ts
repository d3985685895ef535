// The script API as the editor completes it: a type definition of what
// scripts find (pm, the legacy globals, console, require), from which
// completion follows. It describes what the runtime in src/script provides.

export type MemberKind = "function" | "property" | "namespace";

export interface ApiMember {
  name: string;
  kind: MemberKind;
  /** For functions, their parameters and result, as the completion's detail. */
  signature?: string;
  doc: string;
  /** What the name holds (a namespace) or what the function returns, when scripts chain on it. */
  members?: readonly ApiMember[];
}

const fn = (name: string, signature: string, doc: string, members?: readonly ApiMember[]): ApiMember =>
  members ? { name, kind: "function", signature, doc, members } : { name, kind: "function", signature, doc };
const prop = (name: string, doc: string, members?: readonly ApiMember[]): ApiMember =>
  members ? { name, kind: "property", doc, members } : { name, kind: "property", doc };
const space = (name: string, doc: string, members: readonly ApiMember[]): ApiMember => ({
  name,
  kind: "namespace",
  doc,
  members,
});

const SCOPE: readonly ApiMember[] = [
  fn("get", "(key: string) => unknown", "The value of the variable, or undefined."),
  fn("set", "(key: string, value: unknown) => void", "Sets the variable; other values than text are kept as JSON."),
  fn("unset", "(key: string) => void", "Removes the variable."),
  fn("has", "(key: string) => boolean", "Whether the variable is set."),
  fn("clear", "() => void", "Removes every variable of the scope."),
  fn("replaceIn", "(text: string) => string", "The text with its {{name}} references filled."),
  fn("toObject", "() => Record<string, unknown>", "Every variable as an object."),
];

const PROPERTY_LIST: readonly ApiMember[] = [
  fn("add", "(item: { key: string; value: string })", "Adds an entry."),
  fn("upsert", "(item: { key: string; value: string })", "Replaces the entry of that key, or adds it."),
  fn("remove", "(key: string)", "Removes the entries of that key."),
  fn("get", "(key: string) => string | undefined", "The value of the key."),
  fn("has", "(key: string, value?: string) => boolean", "Whether an entry of that key (and value) is there."),
  fn("all", "() => { key: string; value: string }[]", "Every entry."),
  fn("count", "() => number", "How many entries there are."),
  fn("each", "(callback: (item) => void)", "Calls back for every entry."),
  fn("toObject", "() => Record<string, string>", "The entries as an object."),
  fn("clear", "() => void", "Removes every entry."),
];

const URL: readonly ApiMember[] = [
  fn("toString", "() => string", "The whole address."),
  fn("getHost", "() => string", "The host name."),
  fn("getPath", "() => string", "The path, from its first slash."),
  fn("getQueryString", "() => string", "The query, without its question mark."),
  fn("addQueryParams", "(params: string | { key: string; value: string }[])", "Adds query parameters."),
  fn("removeQueryParams", "(keys: string | string[])", "Removes query parameters."),
  prop("query", "The query parameters.", PROPERTY_LIST),
  prop("host", "The host's labels."),
  prop("path", "The path's segments."),
  prop("protocol", "The scheme, such as https."),
  prop("port", "The port, when the address gives one."),
];

/** What chai's expect and the response assertions chain on. */
const ASSERTION_WORDS = [
  "to",
  "be",
  "been",
  "is",
  "that",
  "which",
  "and",
  "has",
  "have",
  "with",
  "at",
  "of",
  "not",
  "deep",
];
const ASSERTION_CALLS: [string, string][] = [
  ["equal", "(value: unknown)"],
  ["eql", "(value: unknown)"],
  ["include", "(value: unknown)"],
  ["property", "(name: string, value?: unknown)"],
  ["lengthOf", "(length: number)"],
  ["a", "(type: string)"],
  ["an", "(type: string)"],
  ["above", "(number: number)"],
  ["below", "(number: number)"],
  ["oneOf", "(list: unknown[])"],
  ["match", "(pattern: RegExp)"],
  ["keys", "(...keys: string[])"],
  ["status", "(code: number | string)"],
  ["header", "(name: string, value?: string)"],
  ["body", "(text?: string)"],
  ["jsonBody", "(path?: string, value?: unknown)"],
  ["jsonSchema", "(schema: object)"],
];
const ASSERTION_STATES = [
  "ok",
  "true",
  "false",
  "null",
  "undefined",
  "empty",
  "exist",
  "success",
  "clientError",
  "serverError",
  "error",
  "notFound",
  "json",
];

function assertionMembers(): ApiMember[] {
  const members: ApiMember[] = [];
  const chain = { name: "", kind: "property" as const, doc: "", members };
  for (const word of ASSERTION_WORDS) members.push({ ...chain, name: word, doc: "Reads on: changes nothing." });
  for (const [name, signature] of ASSERTION_CALLS) members.push(fn(name, signature, `Asserts ${name}.`, members));
  for (const name of ASSERTION_STATES) members.push(prop(name, `Asserts that it is ${name}.`));
  return members;
}

export const ASSERTION = assertionMembers();

const RESPONSE: readonly ApiMember[] = [
  prop("code", "The status code, such as 200."),
  prop("status", "The reason phrase, such as OK."),
  prop("headers", "The response's headers.", PROPERTY_LIST),
  prop("responseTime", "How long the exchange took, in milliseconds."),
  prop("responseSize", "The size of the body in bytes."),
  fn("text", "() => string", "The body as text."),
  fn("json", "() => any", "The body read as JSON; throws when it is not."),
  prop("to", "Assertions on the response: pm.response.to.have.status(200).", ASSERTION),
];

const REQUEST: readonly ApiMember[] = [
  prop("url", "The address in parts; assign text to change it.", URL),
  prop("method", "The method; assign to change it."),
  prop("headers", "The request's headers; add, upsert and remove change what is sent.", PROPERTY_LIST),
  prop("body", "The body: mode, raw, urlencoded, formdata; update() changes it."),
  fn("addHeader", "(header: { key: string; value: string })", "Adds a header."),
  fn("removeHeader", "(name: string)", "Removes a header."),
];

export const PM: ApiMember = space("pm", "The script API.", [
  space("environment", "The selected environment's variables.", SCOPE),
  space("collectionVariables", "The collection's variables.", SCOPE),
  space("globals", "The workspace's global variables.", SCOPE),
  space("variables", "Every scope by precedence; set() keeps the value for this send only.", SCOPE),
  space("iterationData", "The current row of a run's data file.", SCOPE),
  space("request", "The request: changeable in pre-request scripts.", REQUEST),
  space("response", "The response, in post-response scripts.", RESPONSE),
  space("info", "Where the script runs.", [
    prop("requestName", "The request's name."),
    prop("requestId", "The request's id."),
    prop("iteration", "The run's iteration, from 0."),
    prop("iterationCount", "How many iterations the run has."),
    prop("eventName", "prerequest or test."),
  ]),
  fn("test", "(name: string, check: () => void) => void", "A named test: it passes unless the check throws."),
  fn("expect", "(value: unknown) => Assertion", "A chai assertion on the value.", ASSERTION),
  fn(
    "sendRequest",
    "(request: string | object, callback?: (error, response) => void) => Promise<Response>",
    "Sends a request through Zembra, with its redirect and secret rules.",
    RESPONSE,
  ),
  space("execution", "The run's flow.", [
    fn("setNextRequest", "(name: string | null) => void", "The request a collection run goes on with; null stops it."),
  ]),
]);

const LEGACY_POSTMAN: ApiMember = space("postman", "The API of older collections.", [
  fn("setEnvironmentVariable", "(key: string, value: unknown)", "pm.environment.set."),
  fn("getEnvironmentVariable", "(key: string)", "pm.environment.get."),
  fn("clearEnvironmentVariable", "(key: string)", "pm.environment.unset."),
  fn("setGlobalVariable", "(key: string, value: unknown)", "pm.globals.set."),
  fn("getGlobalVariable", "(key: string)", "pm.globals.get."),
  fn("clearGlobalVariable", "(key: string)", "pm.globals.unset."),
  fn("getResponseHeader", "(name: string)", "A response header's value."),
  fn("setNextRequest", "(name: string | null)", "pm.execution.setNextRequest."),
]);

/** The names a script finds at its top level. */
export const GLOBALS: readonly ApiMember[] = [
  PM,
  LEGACY_POSTMAN,
  space("console", "Lines for the console.", [
    fn("log", "(...values: unknown[])", "Logs the values."),
    fn("info", "(...values: unknown[])", "Logs the values as information."),
    fn("warn", "(...values: unknown[])", "Logs the values as a warning."),
    fn("error", "(...values: unknown[])", "Logs the values as an error."),
  ]),
  fn(
    "require",
    "(name: 'chai' | 'lodash' | 'crypto-js' | 'moment' | 'uuid' | 'ajv' | 'tv4' | 'xml2js' | 'cheerio')",
    "One of the bundled libraries.",
  ),
  prop("tests", "Older tests: tests['name'] = condition."),
  prop("responseBody", "The body as text."),
  prop("responseCode", "{ code, name }."),
  prop("responseHeaders", "The response's headers as an object."),
  prop("responseTime", "How long the exchange took, in milliseconds."),
  fn("atob", "(text: string) => string", "Decodes base64."),
  fn("btoa", "(text: string) => string", "Encodes as base64."),
  fn("setTimeout", "(callback: () => void, ms?: number)", "Calls back later, within the script's time limit."),
];

const CHAIN = /((?:[A-Za-z_$][\w$]*(?:\((?:[^()]|\([^()]*\))*\))?\s*\.\s*)*)([A-Za-z_$][\w$]*)?$/;
const SEGMENT = /([A-Za-z_$][\w$]*)(?:\((?:[^()]|\([^()]*\))*\))?\s*\.\s*/g;

/**
 * The names before the cursor, each call read as its result: for
 * "pm.expect(body.id).to.be" the path pm, expect, to and the prefix "be".
 * Only the end of the line is looked at.
 */
export function memberPathBefore(line: string): { path: string[]; prefix: string } {
  const match = CHAIN.exec(line.slice(-400));
  const chain = match?.[1] ?? "";
  return { path: [...chain.matchAll(SEGMENT)].map((segment) => segment[1] as string), prefix: match?.[2] ?? "" };
}

/** The members that can follow the path; the globals for an empty path. */
export function membersAt(path: readonly string[]): readonly ApiMember[] {
  let members: readonly ApiMember[] = GLOBALS;
  for (const name of path) {
    const member = members.find((candidate) => candidate.name === name);
    if (!member?.members) return [];
    members = member.members;
  }
  return members;
}
