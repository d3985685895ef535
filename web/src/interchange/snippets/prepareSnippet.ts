// The request as every snippet shows it: variables filled in, secrets as
// visible placeholders, the authorisation written from `auth`.
import { formRows, isFormLike } from "../../model/body";
import type { Auth, KeyValueRow, RequestBody, RequestDraft, Variable } from "../../model/documents";
import { encodeFormRows } from "../../model/formCodec";
import { type GraphqlWire, graphqlOnWire, graphqlPartsOf, withGraphqlQuery } from "../../model/graphql";
import { fillPathVariables } from "../../model/pathVariables";
import { mediaTypeOf } from "../../model/mediaType";
import { base64OfUtf8, buildUrl, defaultContentType, formPartsOf, isSendableRow } from "../../workbench/prepare";
import { isSensitiveHeader } from "../export/secrets";
import { decodeQueryPart, splitQuery } from "../text";

export interface SnippetRequest {
  draft: Pick<RequestDraft, "method" | "url" | "params" | "pathVariables" | "headers" | "body" | "auth">;
  /** The current environment's variables, then those of the draft's collection. */
  variables: readonly Variable[];
}

export interface SnippetHeader {
  key: string;
  value: string;
}

/** A multipart row: text, or a file read by the runtime; a file always has its type. */
export type SnippetPart =
  { name: string; value: string; contentType?: string } | { name: string; file: string; contentType: string };

export type SnippetBody =
  | {
      /** "form" is URL-encoded. */
      mode: "json" | "form" | "raw";
      /** The bytes to send, as the engine sends them. */
      content: string;
    }
  | { mode: "multipart"; parts: SnippetPart[] }
  | { mode: "file"; path: string };

/** An authorisation that answers a challenge or signs the request: the runtime has to do it itself. */
export type SnippetChallenge =
  | { kind: "digest" | "ntlm"; username: string; password: string }
  | { kind: "awsv4"; accessKey: string; secretKey: string; sessionToken: string; region: string; service: string };

export interface PreparedSnippet {
  method: string;
  url: string;
  headers: SnippetHeader[];
  body: SnippetBody | null;
  challenge: SnippetChallenge | null;
}

const REFERENCE = /\{\{\s*([A-Za-z_][A-Za-z0-9_.-]*)\s*\}\}/g;
const SINGLE_REFERENCE = /^\{\{\s*[A-Za-z_][A-Za-z0-9_.-]*\s*\}\}$/;
export const PLACEHOLDER = /<SECRET:[^>]*>/;

export function placeholder(name: string): string {
  return `<SECRET:${name}>`;
}

/** Fills references from the first enabled variable of each key; secrets become placeholders. */
export function fillVariables(text: string, variables: readonly Variable[]): string {
  return text.replace(REFERENCE, (reference, name: string) => {
    const variable = variables.find((candidate) => candidate.enabled && candidate.key === name);
    if (!variable) return reference;
    if (variable.secret || variable.value === null) return placeholder(name);
    return variable.value;
  });
}

function renderSecret(secret: string | null, slot: string, variables: readonly Variable[]): string {
  if (secret !== null && SINGLE_REFERENCE.test(secret)) return fillVariables(secret, variables);
  return placeholder(slot);
}

function basicValue(auth: Extract<Auth, { type: "basic" }>, variables: readonly Variable[]): string {
  const password = renderSecret(auth.password, "password", variables);
  const username = fillVariables(auth.username, variables);
  // Credentials in hand are encoded as the request sends them; a placeholder is shown as it is.
  if (PLACEHOLDER.test(password) || PLACEHOLDER.test(username)) return `Basic ${password}`;
  return `Basic ${base64OfUtf8(`${username}:${password}`)}`;
}

interface AuthPart {
  header?: SnippetHeader;
  query?: SnippetHeader;
  challenge?: SnippetChallenge;
}

function authPart(auth: Auth, variables: readonly Variable[]): AuthPart {
  switch (auth.type) {
    case "none":
    case "inherit":
      return {};
    case "digest":
    case "ntlm": {
      const user = fillVariables(auth.username, variables);
      const domain = auth.type === "ntlm" ? fillVariables(auth.domain, variables) : "";
      return {
        challenge: {
          kind: auth.type,
          username: domain === "" ? user : `${domain}\\${user}`,
          password: renderSecret(auth.password, "password", variables),
        },
      };
    }
    case "awsv4":
      return {
        challenge: {
          kind: "awsv4",
          accessKey: fillVariables(auth.accessKey, variables),
          secretKey: renderSecret(auth.secretKey.value, "secretKey", variables),
          sessionToken:
            (auth.sessionToken.value ?? "") === ""
              ? ""
              : renderSecret(auth.sessionToken.value, "sessionToken", variables),
          region: fillVariables(auth.region, variables),
          service: fillVariables(auth.service, variables),
        },
      };
    case "oauth2": {
      const token = renderSecret(auth.accessToken.value, "accessToken", variables);
      if (auth.tokenIn === "query") return { query: { key: auth.queryName.trim() || "access_token", value: token } };
      const prefix = fillVariables(auth.headerPrefix, variables).trim();
      return { header: { key: "Authorization", value: prefix === "" ? token : `${prefix} ${token}` } };
    }
    case "bearer":
      return { header: { key: "Authorization", value: `Bearer ${renderSecret(auth.token, "token", variables)}` } };
    case "basic":
      return { header: { key: "Authorization", value: basicValue(auth, variables) } };
    case "apikey": {
      const pair = {
        key: auth.key === "" ? "X-Api-Key" : auth.key,
        value: renderSecret(auth.value, "value", variables),
      };
      return auth.in === "query" ? { query: pair } : { header: pair };
    }
  }
}

const PLACEHOLDERS = /<SECRET:[^>]*>/g;
const PROTECTED_MARK = /__zem_kept_(\d+)_/g;

/**
 * The URL as the engine sends it (a scheme added, the fragment dropped, the
 * params encoded once, the URL standard's form), so every runtime asks for
 * the same thing. Secret placeholders are kept readable; a URL that still
 * holds a reference is not one the engine would send and is shown as written.
 */
function engineUrl(url: string, query: readonly SnippetHeader[]): string {
  const kept: string[] = [];
  const keep = (text: string) =>
    text.replace(PLACEHOLDERS, (whole) => {
      kept.push(whole);
      return `__zem_kept_${kept.length - 1}_`;
    });
  const restore = (text: string) => text.replace(PROTECTED_MARK, (_whole, index: string) => kept[Number(index)] ?? "");
  const keptUrl = keep(url);
  const rows = query.map((pair) => ({ key: keep(pair.key), value: keep(pair.value), enabled: true }));
  const built = /\{\{/.test(url) ? null : buildUrl(keptUrl, rows);
  if (built?.ok) return restore(built.value);
  const encoded = encodeFormRows(rows);
  return restore(encoded === "" ? keptUrl : `${keptUrl}${keptUrl.includes("?") ? "&" : "?"}${encoded}`);
}

/** RFC 3986's escapes, which AWS signs with: everything but the unreserved characters. */
function awsEncode(text: string): string {
  return encodeURIComponent(text).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
}

/**
 * The query as AWS Signature v4 signs it, sorted by name, then value. The
 * engine sends it so; curl 7.88 signs the query in the order given, so it
 * is handed over already in that order.
 */
function inSignedOrder(url: string): string {
  const question = url.indexOf("?");
  if (question < 0) return url;
  const pairs = splitQuery(url.slice(question + 1), decodeQueryPart).map(
    ({ key, value }) => [awsEncode(key), awsEncode(value)] as const,
  );
  pairs.sort(([ak, av], [bk, bv]) => (ak !== bk ? (ak < bk ? -1 : 1) : av < bv ? -1 : av > bv ? 1 : 0));
  return `${url.slice(0, question)}?${pairs.map(([key, value]) => `${key}=${value}`).join("&")}`;
}

export function hasHeader(headers: readonly SnippetHeader[], name: string): boolean {
  const lower = name.toLowerCase();
  return headers.some((header) => header.key.toLowerCase() === lower);
}

function snippetBody(draft: SnippetRequest["draft"], variables: readonly Variable[]): SnippetBody | null {
  const { body } = draft;
  if (body.mode === "none") return null;
  if (body.mode === "file") return body.src ? { mode: "file", path: body.src } : null;
  if (isFormLike(body.mode)) {
    // Rows are filled before encoding, so a value holding "&" or "=" stays one field.
    const filled = formRows(body)
      .filter(isSendableRow)
      .map(
        (row): KeyValueRow => ({
          ...row,
          key: fillVariables(row.key, variables),
          value: fillVariables(row.value, variables),
        }),
      );
    // Rows left unfinished, or whose key fills to blank, stay home as the engine leaves them.
    if (body.mode === "form") {
      const parts = formPartsOf(filled).map(
        (part): SnippetPart =>
          "file" in part ? { ...part, contentType: part.contentType ?? mediaTypeOf(part.file) } : part,
      );
      return parts.length === 0 ? null : { mode: "multipart", parts };
    }
    const content = encodeFormRows(filled.filter(isSendableRow));
    return content === "" ? null : { mode: "form", content };
  }
  if (body.mode === "graphql" || body.content === "") return null;
  return { mode: body.mode, content: fillVariables(body.content, variables) };
}

function graphqlBody(wire: GraphqlWire): SnippetBody | null {
  return wire.body.mode === "json" ? { mode: "json", content: wire.body.content } : null;
}

/** A GraphQL body as the engine sends it: its JSON posted, or its parts as query rows of a GET. */
function graphqlWire(draft: SnippetRequest["draft"], variables: readonly Variable[]): GraphqlWire | null {
  const { body } = draft;
  if (body.mode !== "graphql") return null;
  const parts = graphqlPartsOf(body);
  const filled: RequestBody = {
    mode: "graphql",
    content: fillVariables(body.content, variables),
    graphql: {
      variables: fillVariables(parts.variables, variables),
      operationName: fillVariables(parts.operationName, variables),
    },
  };
  return graphqlOnWire(filled, draft.method);
}

export function prepareSnippet({ draft, variables }: SnippetRequest): PreparedSnippet {
  const headers: SnippetHeader[] = draft.headers
    .filter((row) => isSendableRow(row) && !isSensitiveHeader(row.key))
    .map((row) => ({ key: row.key, value: fillVariables(row.value, variables) }));
  const auth = authPart(draft.auth, variables);
  if (auth.header) headers.push(auth.header);
  const query: SnippetHeader[] = draft.params
    .filter(isSendableRow)
    .map((row) => ({ key: row.key, value: fillVariables(row.value, variables) }));
  const graphql = graphqlWire(draft, variables);
  if (auth.query) query.push(auth.query);
  const method = draft.method.toUpperCase() || "GET";
  const body = graphql ? graphqlBody(graphql) : snippetBody(draft, variables);
  const type = body?.mode === "file" ? mediaTypeOf(body.path) : body ? defaultContentType(draft.body.mode) : null;
  if (type !== null && !hasHeader(headers, "Content-Type")) headers.push({ key: "Content-Type", value: type });
  const pathVariables = (draft.pathVariables ?? []).map((row) => ({
    ...row,
    value: fillVariables(row.value, variables),
  }));
  const url = withGraphqlQuery(
    engineUrl(fillPathVariables(fillVariables(draft.url, variables), pathVariables), query),
    graphql?.query ?? "",
  );
  return {
    method,
    url: auth.challenge?.kind === "awsv4" ? inSignedOrder(url) : url,
    headers,
    // A HEAD request carries no body on the wire; its label is sent as the engine sends it.
    body: method === "HEAD" ? null : body,
    challenge: auth.challenge ?? null,
  };
}
