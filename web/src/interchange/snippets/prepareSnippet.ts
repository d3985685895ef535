// The request as every snippet shows it: variables filled in, secrets as
// visible placeholders, the authorisation written from `auth`.
import { formRows, isFormLike } from "../../model/body";
import type { Auth, KeyValueRow, RequestDraft, Variable } from "../../model/documents";
import { encodeFormRows } from "../../model/formCodec";
import { base64OfUtf8 } from "../../workbench/prepare";
import { isSensitiveHeader } from "../export/secrets";
import { encodeUriComponent } from "../text";

export interface SnippetRequest {
  draft: Pick<RequestDraft, "method" | "url" | "params" | "headers" | "body" | "auth">;
  /** The current environment's variables, then those of the draft's collection. */
  variables: readonly Variable[];
}

export interface SnippetHeader {
  key: string;
  value: string;
}

export type SnippetBody =
  | { mode: "json"; content: string; parsed: { value: unknown } | null }
  | { mode: "form"; content: string }
  | { mode: "raw"; content: string };

export interface PreparedSnippet {
  method: string;
  url: string;
  headers: SnippetHeader[];
  body: SnippetBody | null;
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
}

function authPart(auth: Auth, variables: readonly Variable[]): AuthPart {
  switch (auth.type) {
    case "none":
      return {};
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

function withQuery(url: string, query: readonly SnippetHeader[]): string {
  if (query.length === 0) return url;
  const hash = url.indexOf("#");
  const base = hash < 0 ? url : url.slice(0, hash);
  const fragment = hash < 0 ? "" : url.slice(hash);
  const text = query.map((pair) => `${encodeUriComponent(pair.key)}=${encodeUriComponent(pair.value)}`).join("&");
  return `${base}${base.includes("?") ? "&" : "?"}${text}${fragment}`;
}

function parsedJson(content: string): { value: unknown } | null {
  try {
    const value: unknown = JSON.parse(content);
    return value ? { value } : null;
  } catch {
    return null;
  }
}

function hasHeader(headers: readonly SnippetHeader[], name: string): boolean {
  const lower = name.toLowerCase();
  return headers.some((header) => header.key.toLowerCase() === lower);
}

function snippetBody(draft: SnippetRequest["draft"], variables: readonly Variable[]): SnippetBody | null {
  const { body } = draft;
  if (body.mode === "none") return null;
  if (isFormLike(body.mode)) {
    // Rows are filled before encoding, so a value holding "&" or "=" stays one field.
    const filled = formRows(body).map(
      (row): KeyValueRow => ({
        ...row,
        key: fillVariables(row.key, variables),
        value: fillVariables(row.value, variables),
      }),
    );
    const content = encodeFormRows(filled);
    return content === "" ? null : { mode: "form", content };
  }
  if (body.content === "") return null;
  const content = fillVariables(body.content, variables);
  return body.mode === "json" ? { mode: "json", content, parsed: parsedJson(content) } : { mode: "raw", content };
}

export function prepareSnippet({ draft, variables }: SnippetRequest): PreparedSnippet {
  const headers: SnippetHeader[] = draft.headers
    .filter((row) => row.enabled && row.key !== "" && !isSensitiveHeader(row.key))
    .map((row) => ({ key: row.key, value: fillVariables(row.value, variables) }));
  const auth = authPart(draft.auth, variables);
  if (auth.header) headers.push(auth.header);
  const query: SnippetHeader[] = draft.params
    .filter((row) => row.enabled && row.key !== "")
    .map((row) => ({ key: row.key, value: fillVariables(row.value, variables) }));
  if (auth.query) query.push(auth.query);
  const body = snippetBody(draft, variables);
  if (body?.mode === "json" && !hasHeader(headers, "Content-Type")) {
    headers.push({ key: "Content-Type", value: "application/json" });
  }
  if (body?.mode === "form" && !hasHeader(headers, "Content-Type")) {
    headers.push({ key: "Content-Type", value: "application/x-www-form-urlencoded" });
  }
  return {
    method: draft.method.toUpperCase() || "GET",
    url: withQuery(fillVariables(draft.url, variables), query),
    headers,
    body,
  };
}
