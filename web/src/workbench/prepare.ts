// Turning a draft into the Request the core executes: enabled rows, variables
// filled, auth applied, body encoded, URL assembled.
import { formRows, isFileRow, isFormLike } from "../model/body";
import type { EngineAuth, FormPart, Header, Request } from "../model/bridgeRecords";
import type { Auth, KeyValueRow, OAuth2Auth, RequestBody, RequestDraft, SecretValue } from "../model/documents";
import { encodeFormRows } from "../model/formCodec";
import { type GraphqlWire, graphqlOnWire, graphqlPartsOf, variablesProblem, withGraphqlQuery } from "../model/graphql";
import { mediaTypeOf } from "../model/mediaType";
import { fillPathVariables } from "../model/pathVariables";
import { createFiller, type Filler, PreparationError, type VariableSources } from "./variables";

export type Prepared<T> = { ok: true; value: T } | { ok: false; message: string; code?: string };

export const ENTER_URL = "Enter a URL.";
export const ENTER_FULL_URL = "Enter a full URL, like http://localhost:3000 or https://api.example.com.";

const SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:\/\//;

/** `sources` in precedence order, highest first (see VariableSources). */
export function prepareRequest(draft: RequestDraft, sources: VariableSources): Prepared<Request> {
  try {
    return { ok: true, value: prepareOrThrow(draft, createFiller(sources)) };
  } catch (error) {
    if (error instanceof PreparationError)
      return { ok: false, message: error.message, ...(error.code === "upstream" ? {} : { code: error.code }) };
    throw error;
  }
}

export const SECRET_MASK = "••••";
/** Letters and digits only, so that no encoder along the way changes it. */
const MASK_TOKEN = "ZEMBRASECRETMASK";

/**
 * The URL a draft is sent to as it may be shown and kept: variables filled,
 * every secret (a secret variable, an API key sent as a query parameter)
 * written as "••••". Null when the draft cannot be prepared.
 */
export function shownUrl(draft: RequestDraft, sources: VariableSources): string | null {
  const auth: Auth =
    draft.auth.type === "apikey" && draft.auth.in === "query" ? { ...draft.auth, value: MASK_TOKEN } : { type: "none" };
  try {
    const prepared = prepareOrThrow({ ...draft, auth }, createFiller(sources, MASK_TOKEN));
    return prepared.url.split(MASK_TOKEN).join(SECRET_MASK);
  } catch (error) {
    if (error instanceof PreparationError) return null;
    throw error;
  }
}

/**
 * Whether a params, headers or form row goes out: enabled, with a key that is
 * not blank. A blank-key row is one the user has not finished; sending it
 * would put "=v" or "%20=v" on the wire.
 */
export function isSendableRow(row: KeyValueRow): boolean {
  return row.enabled && row.key.trim() !== "";
}

function fillRows(rows: readonly KeyValueRow[], filler: Filler): KeyValueRow[] {
  return rows
    .filter(isSendableRow)
    .map((row) => ({ key: filler.fill(row.key), value: filler.fill(row.value), enabled: true }));
}

/** Form rows keep what makes them file rows; a file's path is taken as written. */
function fillFormRows(rows: readonly KeyValueRow[], filler: Filler): KeyValueRow[] {
  return rows.filter(isSendableRow).map((row) => ({
    ...row,
    key: filler.fill(row.key),
    value: isFileRow(row) ? "" : filler.fill(row.value),
    enabled: true,
  }));
}

function fillBody(body: RequestBody, filler: Filler): RequestBody {
  if (body.mode === "none" || body.mode === "file") return body;
  if (isFormLike(body.mode))
    return { mode: body.mode, content: body.content, rows: fillFormRows(formRows(body), filler) };
  if (body.mode === "graphql") {
    const parts = graphqlPartsOf(body);
    const graphql = { variables: filler.fill(parts.variables), operationName: filler.fill(parts.operationName) };
    return { mode: body.mode, content: filler.fill(body.content), graphql };
  }
  return { mode: body.mode, content: filler.fill(body.content) };
}

function fillSecret(secret: SecretValue, filler: Filler): SecretValue {
  return { ...secret, value: filler.fill(secret.value ?? "") };
}

/** A GraphQL body becomes the JSON it posts or the query rows of a GET; variables that are not a JSON object stop it. */
function onWire(body: RequestBody, method: string): GraphqlWire {
  if (body.mode !== "graphql") return { body, query: "" };
  const problem = variablesProblem(graphqlPartsOf(body).variables);
  if (problem) throw new PreparationError(problem);
  return graphqlOnWire(body, method);
}

function fillAuth(auth: Auth, filler: Filler): Auth {
  switch (auth.type) {
    case "none":
    case "inherit":
      return auth;
    case "bearer":
      return { ...auth, token: filler.fill(auth.token ?? "") };
    case "basic":
      // A password not in hand stays null: its user name alone is then not sent.
      return {
        ...auth,
        username: filler.fill(auth.username),
        password: auth.password === null ? null : filler.fill(auth.password),
      };
    case "apikey":
      return { ...auth, key: filler.fill(auth.key), value: filler.fill(auth.value ?? "") };
    case "digest":
      return { ...auth, username: filler.fill(auth.username), password: filler.fill(auth.password ?? "") };
    case "ntlm":
      return {
        ...auth,
        username: filler.fill(auth.username),
        password: filler.fill(auth.password ?? ""),
        domain: filler.fill(auth.domain),
      };
    case "awsv4":
      return {
        ...auth,
        accessKey: filler.fill(auth.accessKey),
        secretKey: fillSecret(auth.secretKey, filler),
        sessionToken: fillSecret(auth.sessionToken, filler),
        region: filler.fill(auth.region),
        service: filler.fill(auth.service),
      };
    case "oauth2":
      // Only what goes on the request is filled here; the token endpoints' settings are filled when a token is got.
      return {
        ...auth,
        accessToken: fillSecret(auth.accessToken, filler),
        headerPrefix: filler.fill(auth.headerPrefix),
        queryName: filler.fill(auth.queryName),
      };
  }
}

/** The part of an authorisation the core applies itself; none for the kinds the headers carry. */
export function engineAuthOf(auth: Auth): EngineAuth | undefined {
  switch (auth.type) {
    case "digest":
      return { type: "digest", username: auth.username, password: auth.password ?? "" };
    case "ntlm":
      return { type: "ntlm", username: auth.username, password: auth.password ?? "", domain: auth.domain };
    case "awsv4":
      return {
        type: "awsv4",
        accessKey: auth.accessKey,
        secretKey: auth.secretKey.value ?? "",
        sessionToken: auth.sessionToken.value ?? "",
        region: auth.region,
        service: auth.service,
      };
    default:
      return undefined;
  }
}

function prepareOrThrow(draft: RequestDraft, filler: Filler): Request {
  const params = fillRows(draft.params, filler);
  const headers = fillRows(draft.headers, filler);
  const wire = onWire(fillBody(draft.body, filler), draft.method);
  const auth = fillAuth(draft.auth, filler);
  const applied = applyAuth(params, headers, wire.body, auth);
  // A key may fill to blank; such a row is dropped like a blank one.
  const sentHeaders: Header[] = applied.headers
    .filter(isSendableRow)
    .map((row) => ({ name: row.key, value: row.value }));
  const url = buildUrl(
    fillPathVariables(filler.fill(draft.url), fillRows(draft.pathVariables ?? [], filler)),
    applied.params.filter(isSendableRow),
  );
  if (!url.ok) throw new PreparationError(url.message);
  const engineAuth = engineAuthOf(auth);
  return {
    method: draft.method,
    url: withGraphqlQuery(url.value, wire.query),
    headers: sentHeaders,
    body: applied.body,
    ...(applied.form ? { form: applied.form } : {}),
    ...(applied.file !== undefined ? { file: applied.file } : {}),
    hasSecrets: filler.usedSecret || (draft.auth.type !== "none" && draft.auth.type !== "inherit"),
    ...(engineAuth ? { auth: engineAuth } : {}),
  };
}

export interface AuthApplied {
  params: KeyValueRow[];
  headers: KeyValueRow[];
  body: string | null;
  /** A multipart body, in place of `body`. */
  form?: FormPart[];
  /** A file sent as the body, in place of `body`. */
  file?: string;
}

/** The parts of a multipart body: each enabled row, a text or a file, a file typed by its name unless the row says. */
export function formPartsOf(rows: readonly KeyValueRow[]): FormPart[] {
  return rows.filter(isSendableRow).map((row): FormPart => {
    const given = row.contentType?.trim() ?? "";
    if (!isFileRow(row)) return { name: row.key, value: row.value, ...(given ? { contentType: given } : {}) };
    const file = row.src ?? "";
    return { name: row.key, file, contentType: given || mediaTypeOf(file) };
  });
}

function hasEnabledHeader(headers: readonly KeyValueRow[], name: string): boolean {
  const wanted = name.toLowerCase();
  return headers.some((row) => row.enabled && row.key.toLowerCase() === wanted);
}

/** Base64 of the text's UTF-8 bytes, as a Basic authorisation carries it. */
export function base64OfUtf8(text: string): string {
  let binary = "";
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary);
}

/**
 * Adds the auth's header or parameter after the user's own rows, encodes the
 * body, and labels it with its media type when the user's rows do not.
 */
export function applyAuth(
  params: readonly KeyValueRow[],
  headers: readonly KeyValueRow[],
  body: RequestBody,
  auth: Auth,
): AuthApplied {
  const outParams = [...params];
  const outHeaders = [...headers];
  const add = (rows: KeyValueRow[], key: string, value: string) => rows.push({ key, value, enabled: true });
  if (auth.type === "bearer") {
    const token = auth.token ?? "";
    if (token !== "" && !hasEnabledHeader(headers, "Authorization"))
      add(outHeaders, "Authorization", `Bearer ${token}`);
  } else if (auth.type === "basic") {
    // A user name with an empty password is sent ("KEY:"), as API keys given as user names need.
    const password = auth.password;
    const given = password !== null && (password !== "" || auth.username !== "");
    if (given && !hasEnabledHeader(headers, "Authorization")) {
      add(outHeaders, "Authorization", `Basic ${base64OfUtf8(`${auth.username}:${password}`)}`);
    }
  } else if (auth.type === "apikey") {
    const value = auth.value ?? "";
    if (auth.key !== "" && value !== "") {
      if (auth.in === "query") add(outParams, auth.key, value);
      else if (!hasEnabledHeader(headers, auth.key)) add(outHeaders, auth.key, value);
    }
  } else if (auth.type === "oauth2") {
    const token = auth.accessToken.value ?? "";
    if (token !== "") {
      if (auth.tokenIn === "query") add(outParams, auth.queryName.trim() || "access_token", token);
      else if (!hasEnabledHeader(headers, "Authorization")) add(outHeaders, "Authorization", oauth2HeaderValue(auth));
    }
  }
  // The core labels a multipart body with its boundary.
  if (body.mode === "form")
    return { params: outParams, headers: outHeaders, body: null, form: formPartsOf(formRows(body)) };
  if (body.mode === "file") {
    const file = body.src ?? "";
    if (!hasEnabledHeader(outHeaders, "Content-Type")) add(outHeaders, "Content-Type", mediaTypeOf(file));
    return { params: outParams, headers: outHeaders, body: null, file };
  }
  const text = bodyText(body);
  // Nothing to label without bytes: some servers refuse a JSON type on an empty body.
  const type = text ? defaultContentType(body.mode) : null;
  if (type !== null && !hasEnabledHeader(outHeaders, "Content-Type")) add(outHeaders, "Content-Type", type);
  return { params: outParams, headers: outHeaders, body: text };
}

/** The Authorization header of an OAuth 2.0 token: its prefix, then the token. */
export function oauth2HeaderValue(auth: Pick<OAuth2Auth, "headerPrefix" | "accessToken">): string {
  const prefix = auth.headerPrefix.trim();
  const token = auth.accessToken.value ?? "";
  return prefix === "" ? token : `${prefix} ${token}`;
}

/**
 * The media type a body of this mode is sent with when the user gives none.
 * Raw text carries only the user's own label; a multipart form and a file are
 * labelled as they go out.
 */
export function defaultContentType(mode: RequestBody["mode"]): string | null {
  if (mode === "json" || mode === "graphql") return "application/json";
  if (mode === "urlencoded") return "application/x-www-form-urlencoded";
  return null;
}

function bodyText(body: RequestBody): string | null {
  if (body.mode === "none" || body.mode === "file") return null;
  if (isFormLike(body.mode)) return encodeFormRows(formRows(body).filter(isSendableRow));
  return body.content;
}

/** The absolute URL: a scheme added when missing, the fragment dropped, the params appended. */
export function buildUrl(text: string, params: readonly KeyValueRow[]): Prepared<string> {
  let url = text.trim();
  if (url === "") return { ok: false, message: ENTER_URL };
  if (!SCHEME.test(url)) url = `http://${url}`;
  const hash = url.indexOf("#");
  if (hash >= 0) url = url.slice(0, hash);
  // Params hold decoded text and are encoded once, as a form encodes them (a space as "+").
  const query = encodeFormRows(params);
  if (query !== "") url += (url.includes("?") ? "&" : "?") + query;
  try {
    return { ok: true, value: new URL(url).href };
  } catch {
    return { ok: false, message: ENTER_FULL_URL };
  }
}
