// Keeping secrets out of exported files: values of secret variables become
// references, and authorisation secrets become references or placeholders.
import type { Auth, KeyValueRow, SavedRequest, Scripts, SecretValue, Variable } from "../../model/documents";

/** Header names never written into an export or a snippet; the authorisation is written from `auth` instead. */
const SENSITIVE_HEADERS = new Set(["authorization", "cookie", "x-api-key"]);

export function isSensitiveHeader(key: string): boolean {
  return SENSITIVE_HEADERS.has(key.toLowerCase());
}

const SINGLE_REFERENCE = /^\{\{\s*[A-Za-z_][A-Za-z0-9_.-]*\s*\}\}$/;

export function isSingleReference(text: string): boolean {
  return SINGLE_REFERENCE.test(text);
}

export type SecretSlot = "token" | "password" | "value" | "secretKey" | "sessionToken" | "clientSecret";

/** A reference is kept as written; anything else is replaced by the reserved placeholder. */
export function exportedSecret(secret: string | null, slot: SecretSlot): string {
  const trimmed = (secret ?? "").trim();
  return isSingleReference(trimmed) ? trimmed : `{{__zem_${slot}}}`;
}

interface Mask {
  value: string;
  reference: string;
}

function masksOf(variables: readonly Variable[]): Mask[] {
  return variables
    .filter((variable) => variable.secret && typeof variable.value === "string" && variable.value !== "")
    .map((variable) => ({ value: variable.value as string, reference: `{{${variable.key}}}` }));
}

function maskText(text: string, masks: readonly Mask[]): string {
  let out = text;
  for (const mask of masks) out = out.split(mask.value).join(mask.reference);
  return out;
}

function maskRow(row: KeyValueRow, masks: readonly Mask[]): KeyValueRow {
  const masked: KeyValueRow = { ...row, value: maskText(row.value, masks) };
  if (row.description !== undefined) masked.description = maskText(row.description, masks);
  return masked;
}

/** The request with every occurrence of a secret variable's value replaced by a reference to it. */
export function maskRequest(request: SavedRequest, variables: readonly Variable[]): SavedRequest {
  const masks = masksOf(variables);
  if (masks.length === 0) return request;
  const rows = (list: readonly KeyValueRow[]) => list.map((row) => maskRow(row, masks));
  const body = { ...request.body, content: maskText(request.body.content, masks) };
  if (request.body.rows) body.rows = rows(request.body.rows);
  return {
    ...request,
    url: maskText(request.url, masks),
    params: rows(request.params),
    ...(request.pathVariables ? { pathVariables: rows(request.pathVariables) } : {}),
    headers: rows(request.headers),
    body,
  };
}

/** The scripts with every secret variable's value written into them replaced by a reference to it. */
export function maskScripts(scripts: Scripts | undefined, variables: readonly Variable[]): Scripts | undefined {
  const masks = masksOf(variables);
  if (!scripts || masks.length === 0) return scripts;
  const masked: Scripts = {};
  for (const [phase, script] of Object.entries(scripts) as [keyof Scripts, Scripts[keyof Scripts]][]) {
    if (script) masked[phase] = { ...script, source: maskText(script.source, masks) };
  }
  return masked;
}

function exportedValue(secret: SecretValue, slot: SecretSlot): SecretValue {
  // An empty secret stays empty: there is nothing to hold back.
  return (secret.value ?? "") === "" ? secret : { ...secret, value: exportedSecret(secret.value, slot) };
}

const NO_SECRET: SecretValue = { value: "", hasValue: false, secretEdit: "set" };

/**
 * The authorisation as an export writes it: its secret a reference or a
 * placeholder. Tokens got from a server are not written at all: they belong
 * to this computer's session with it.
 */
export function exportedAuth(auth: Auth): Auth {
  switch (auth.type) {
    case "none":
    case "inherit":
      return auth;
    case "bearer":
      return { ...auth, token: exportedSecret(auth.token, "token") };
    case "basic":
    case "digest":
    case "ntlm":
      return { ...auth, password: exportedSecret(auth.password, "password") };
    case "apikey":
      return { ...auth, value: exportedSecret(auth.value, "value") };
    case "awsv4":
      return {
        ...auth,
        secretKey: exportedValue(auth.secretKey, "secretKey"),
        sessionToken: exportedValue(auth.sessionToken, "sessionToken"),
      };
    case "oauth2":
      return {
        ...auth,
        clientSecret: exportedValue(auth.clientSecret, "clientSecret"),
        userPassword: exportedValue(auth.userPassword, "password"),
        accessToken: NO_SECRET,
        refreshToken: NO_SECRET,
        tokenType: "",
        expiresAt: null,
        grantedScope: "",
      };
  }
}
