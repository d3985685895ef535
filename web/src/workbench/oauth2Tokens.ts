// OAuth 2.0 on the page: the settings handed to the core with variables
// filled, what a token answer changes in the authorisation, and whether the
// token in hand can be sent.
import type { OAuth2Settings, OAuth2Token } from "../model/bridgeRecords";
import type { OAuth2Auth, SecretValue } from "../model/documents";
import { isSendableRow } from "./prepare";
import type { Filler } from "./variables";

/** A token this close to its expiry is renewed before a send rather than sent. */
export const EXPIRY_MARGIN_MS = 10_000;

export const TOKEN_EXPIRED =
  "The access token has expired and there is no refresh token. Get a new token in the Auth tab.";
export const TOKEN_MISSING = "There is no OAuth 2.0 token yet. Get a new token in the Auth tab.";

/** The fields a token answer sets on the authorisation that asked for it. */
export type TokenFields = Pick<OAuth2Auth, "accessToken" | "refreshToken" | "tokenType" | "expiresAt" | "grantedScope">;

/** The grants the core can run without the browser: a send may get their token itself. */
export function needsNoBrowser(auth: Pick<OAuth2Auth, "grantType">): boolean {
  return auth.grantType === "client_credentials" || auth.grantType === "password";
}

export function oauth2Settings(
  auth: OAuth2Auth,
  filler: Filler,
  grantType: OAuth2Settings["grantType"] = auth.grantType,
): OAuth2Settings {
  const fill = (text: string | null) => filler.fill(text ?? "");
  return {
    grantType,
    authUrl: fill(auth.authUrl).trim(),
    tokenUrl: fill(auth.tokenUrl).trim(),
    deviceUrl: fill(auth.deviceUrl).trim(),
    clientId: fill(auth.clientId).trim(),
    clientSecret: fill(auth.clientSecret.value),
    username: fill(auth.username),
    password: fill(auth.userPassword.value),
    scope: fill(auth.scope).trim(),
    audience: fill(auth.audience).trim(),
    resource: fill(auth.resource).trim(),
    extraParams: auth.extraParams
      .filter(isSendableRow)
      .map((row) => ({ name: filler.fill(row.key), value: filler.fill(row.value) })),
    clientAuth: auth.clientAuth,
    refreshToken: auth.refreshToken.value ?? "",
  };
}

function heldSecret(value: string): SecretValue {
  return { value, hasValue: false, secretEdit: "set", secretOriginal: null };
}

/**
 * A refresh answer without a refresh token leaves the one in hand (RFC 6749,
 * 6: the server may issue a new one); a lifetime not given is not known.
 */
export function tokenFields(token: OAuth2Token, previous: TokenFields, nowMs: number): TokenFields {
  return {
    accessToken: heldSecret(token.accessToken),
    refreshToken: token.refreshToken !== "" ? heldSecret(token.refreshToken) : previous.refreshToken,
    tokenType: token.tokenType,
    expiresAt: token.expiresIn === null ? null : nowMs + Math.round(token.expiresIn * 1000),
    grantedScope: token.scope,
  };
}

export type TokenState =
  /** The token can be sent as it is. */
  | "usable"
  /** Expired (or about to), with a refresh token to renew it. */
  | "refresh"
  /** No token, or an expired one without a refresh token, for a grant the core gets alone. */
  | "fetch"
  | "expired"
  | "missing";

export function tokenState(auth: OAuth2Auth, nowMs: number): TokenState {
  const held = (auth.accessToken.value ?? "") !== "";
  const expired = auth.expiresAt !== null && auth.expiresAt - EXPIRY_MARGIN_MS <= nowMs;
  if (held && !expired) return "usable";
  if (held && (auth.refreshToken.value ?? "") !== "") return "refresh";
  if (needsNoBrowser(auth)) return "fetch";
  return held ? "expired" : "missing";
}
