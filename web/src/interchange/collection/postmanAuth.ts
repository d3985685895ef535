// The authorisation of a collection, folder or request in a Postman file.
import type { Auth } from "../../model/documents";
import { isRecord, member, readText } from "../text";

/** "inherit": the owner takes its parent's; "unsupported": a type this workbench has no form for. */
export type ReadAuth = { kind: "inherit" } | { kind: "unsupported" } | { kind: "auth"; auth: Auth };

function parameterReader(parameters: unknown): (name: string) => string {
  if (Array.isArray(parameters)) {
    return (name) => {
      const entry = parameters.find((candidate) => isRecord(candidate) && member(candidate, "key") === name);
      return readText(member(entry, "value"));
    };
  }
  return (name) => readText(member(parameters, name));
}

const secretEdit = { hasValue: true, secretEdit: "set" } as const;

export function readAuth(value: unknown): ReadAuth {
  const type = readText(member(value, "type")).toLowerCase();
  if (!isRecord(value) || type === "") return { kind: "inherit" };
  const parameter = parameterReader(member(value, type));
  switch (type) {
    case "noauth":
    case "none":
      return { kind: "auth", auth: { type: "none" } };
    case "bearer":
      return { kind: "auth", auth: { type: "bearer", token: parameter("token"), ...secretEdit } };
    case "basic":
      return {
        kind: "auth",
        auth: { type: "basic", username: parameter("username"), password: parameter("password"), ...secretEdit },
      };
    case "apikey":
      return {
        kind: "auth",
        auth: {
          type: "apikey",
          key: parameter("key"),
          value: parameter("value"),
          in: parameter("in") === "query" ? "query" : "header",
          ...secretEdit,
        },
      };
    case "oauth2":
    case "oauth1": {
      const token = parameter("accessToken") || parameter("token");
      return { kind: "auth", auth: { type: "bearer", token, ...secretEdit } };
    }
    default:
      return { kind: "unsupported" };
  }
}

/** The bearer token, the basic password or the API-key value; empty for none. */
export function authSecret(auth: Auth): string {
  switch (auth.type) {
    case "bearer":
      return auth.token ?? "";
    case "basic":
      return auth.password ?? "";
    case "apikey":
      return auth.value ?? "";
    case "none":
      return "";
  }
}
