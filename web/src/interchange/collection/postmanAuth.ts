// The authorisation of a collection, folder or request in a Postman file.
import { importedSecret } from "../../model/authParts";
import type { Auth, KeyValueRow, OAuth2Auth, OAuth2Grant } from "../../model/documents";
import { freshOAuth2 } from "../../workbench/drafts";
import { isRecord, isSet, member, readText } from "../text";

/** "inherit": the owner takes its parent's; "unsupported": a type this workbench has no form for. */
export type ReadAuth = { kind: "inherit" } | { kind: "unsupported" } | { kind: "auth"; auth: Auth };

type Parameter = (name: string) => unknown;

function parameterReader(parameters: unknown): Parameter {
  if (Array.isArray(parameters)) {
    return (name) => {
      const entry = parameters.find((candidate) => isRecord(candidate) && member(candidate, "key") === name);
      return member(entry, "value");
    };
  }
  return (name) => member(parameters, name);
}

const secretEdit = { hasValue: true, secretEdit: "set" } as const;

const GRANTS: Record<string, OAuth2Grant> = {
  authorization_code: "authorization_code",
  authorization_code_with_pkce: "authorization_code",
  // The implicit grant hands the token over in the browser's address; the code flow with PKCE replaces it.
  implicit: "authorization_code",
  password_credentials: "password",
  password: "password",
  client_credentials: "client_credentials",
  device_code: "device_code",
};

/** Postman's extra parameters: lists of rows, those marked disabled left out. */
function extraRows(...lists: unknown[]): KeyValueRow[] {
  const rows: KeyValueRow[] = [];
  for (const list of lists) {
    if (!Array.isArray(list)) continue;
    for (const entry of list) {
      const key = readText(member(entry, "key")).trim();
      if (key === "" || rows.some((row) => row.key === key)) continue;
      const enabled = member(entry, "enabled") !== false && !isSet(member(entry, "disabled"));
      rows.push({ key, value: readText(member(entry, "value")), enabled });
    }
  }
  return rows;
}

function readOAuth2(parameter: Parameter): OAuth2Auth {
  const text = (name: string) => readText(parameter(name));
  const auth = freshOAuth2();
  const accessToken = text("accessToken");
  return {
    ...auth,
    grantType: GRANTS[text("grant_type")] ?? auth.grantType,
    authUrl: text("authUrl"),
    tokenUrl: text("accessTokenUrl") || text("tokenUrl"),
    deviceUrl: text("deviceUrl"),
    clientId: text("clientId"),
    clientSecret: importedSecret(text("clientSecret")),
    username: text("username"),
    userPassword: importedSecret(text("password")),
    scope: text("scope"),
    audience: text("audience"),
    resource: text("resource"),
    extraParams: extraRows(parameter("authRequestParams"), parameter("tokenRequestParams")),
    clientAuth: text("client_authentication") === "body" ? "body" : "basic",
    tokenIn: text("addTokenTo") === "queryParams" ? "query" : "header",
    headerPrefix: parameter("headerPrefix") === undefined ? "Bearer" : text("headerPrefix"),
    // A token saved with the file is sent as it is until a new one is got: its lifetime is not known.
    accessToken: importedSecret(accessToken),
    tokenType: accessToken === "" ? "" : text("tokenType") || "Bearer",
  };
}

export function readAuth(value: unknown): ReadAuth {
  const type = readText(member(value, "type")).toLowerCase();
  if (!isRecord(value) || type === "" || type === "inherit") return { kind: "inherit" };
  const parameter = parameterReader(member(value, type));
  const text = (name: string) => readText(parameter(name));
  switch (type) {
    case "noauth":
    case "none":
      return { kind: "auth", auth: { type: "none" } };
    case "bearer":
      return { kind: "auth", auth: { type: "bearer", token: text("token"), ...secretEdit } };
    case "basic":
      return {
        kind: "auth",
        auth: { type: "basic", username: text("username"), password: text("password"), ...secretEdit },
      };
    case "digest":
      return {
        kind: "auth",
        auth: { type: "digest", username: text("username"), password: text("password"), ...secretEdit },
      };
    case "ntlm":
      return {
        kind: "auth",
        auth: {
          type: "ntlm",
          username: text("username"),
          password: text("password"),
          domain: text("domain"),
          ...secretEdit,
        },
      };
    case "awsv4":
      return {
        kind: "auth",
        auth: {
          type: "awsv4",
          accessKey: text("accessKey"),
          secretKey: importedSecret(text("secretKey")),
          sessionToken: importedSecret(text("sessionToken")),
          region: text("region"),
          service: text("service"),
        },
      };
    case "apikey":
      return {
        kind: "auth",
        auth: {
          type: "apikey",
          key: text("key"),
          value: text("value"),
          in: text("in") === "query" ? "query" : "header",
          ...secretEdit,
        },
      };
    case "oauth2":
      return { kind: "auth", auth: readOAuth2(parameter) };
    default:
      return { kind: "unsupported" };
  }
}
