// An authorisation as a Postman v2.1 `auth` object, its secrets held back as
// the export's placeholders.
import type { Auth, OAuth2Grant } from "../../model/documents";
import { exportedAuth } from "./secrets";

function attribute(key: string, value: string | boolean | unknown[]) {
  return { key, value, type: typeof value === "string" ? "string" : Array.isArray(value) ? "any" : "boolean" };
}

/** Postman's names of the grants; the device code has none there and keeps ours. */
const GRANT_NAMES: Record<OAuth2Grant, string> = {
  authorization_code: "authorization_code_with_pkce",
  client_credentials: "client_credentials",
  password: "password_credentials",
  device_code: "device_code",
};

/** The `auth` member of an item; none for an owner that inherits its parent's. */
export function postmanAuth(auth: Auth): Record<string, unknown> | undefined {
  const written = exportedAuth(auth);
  switch (written.type) {
    case "inherit":
      return undefined;
    case "none":
      return { type: "noauth" };
    case "bearer":
      return { type: "bearer", bearer: [attribute("token", written.token ?? "")] };
    case "basic":
    case "digest":
      return {
        type: written.type,
        [written.type]: [attribute("username", written.username), attribute("password", written.password ?? "")],
      };
    case "ntlm":
      return {
        type: "ntlm",
        ntlm: [
          attribute("username", written.username),
          attribute("password", written.password ?? ""),
          attribute("domain", written.domain),
        ],
      };
    case "apikey":
      return {
        type: "apikey",
        apikey: [attribute("key", written.key), attribute("value", written.value ?? ""), attribute("in", written.in)],
      };
    case "awsv4":
      return {
        type: "awsv4",
        awsv4: [
          attribute("accessKey", written.accessKey),
          attribute("secretKey", written.secretKey.value ?? ""),
          attribute("sessionToken", written.sessionToken.value ?? ""),
          attribute("region", written.region),
          attribute("service", written.service),
        ],
      };
    case "oauth2": {
      const params = written.extraParams
        .filter((row) => row.key !== "")
        .map((row) => ({ key: row.key, value: row.value, enabled: row.enabled, send_as: "request_body" }));
      const optional = (key: string, value: string) => (value === "" ? [] : [attribute(key, value)]);
      return {
        type: "oauth2",
        oauth2: [
          attribute("grant_type", GRANT_NAMES[written.grantType]),
          attribute("authUrl", written.authUrl),
          attribute("accessTokenUrl", written.tokenUrl),
          ...optional("deviceUrl", written.deviceUrl),
          attribute("clientId", written.clientId),
          attribute("clientSecret", written.clientSecret.value ?? ""),
          ...optional("username", written.username),
          ...optional("password", written.userPassword.value ?? ""),
          attribute("scope", written.scope),
          ...optional("audience", written.audience),
          ...optional("resource", written.resource),
          attribute("client_authentication", written.clientAuth === "body" ? "body" : "header"),
          attribute("addTokenTo", written.tokenIn === "query" ? "queryParams" : "header"),
          attribute("headerPrefix", written.headerPrefix),
          ...(params.length > 0
            ? [attribute("tokenRequestParams", params), attribute("authRequestParams", params)]
            : []),
        ],
      };
    }
  }
}
