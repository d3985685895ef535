// One Insomnia request as the parts of a saved request.
import { withFormRows } from "../../model/body";
import { graphqlBodyFrom } from "../../model/graphql";
import type { Auth, KeyValueRow, RequestBody } from "../../model/documents";
import { Reason } from "../collection/limits";
import { readDescription, readUrl } from "../collection/postmanValues";
import { isRecord, isSet, member, readText } from "../text";
import type { TemplateReader } from "./templates";

type Json = Record<string, unknown>;

/** "inherit": the request takes its folder's; null: a type we have no form for. */
export type InsomniaAuth = Auth | "inherit" | null;

const set = { hasValue: true, secretEdit: "set" } as const;

function rows(value: unknown, templates: TemplateReader): KeyValueRow[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isRecord).map((entry) => {
    const row: KeyValueRow = {
      key: templates.read(readText(entry.name)),
      value: templates.read(readText(entry.value)),
      enabled: !isSet(entry.disabled),
    };
    const description = readDescription(entry.description);
    if (description !== "") row.description = description;
    return row;
  });
}

export function readInsomniaAuth(value: unknown, templates: TemplateReader): InsomniaAuth {
  if (!isRecord(value) || readText(value.type) === "") return "inherit";
  if (isSet(value.disabled)) return { type: "none" };
  const text = (key: string) => templates.read(readText(value[key]));
  switch (readText(value.type).toLowerCase()) {
    case "none":
      return { type: "none" };
    case "bearer":
      return { type: "bearer", token: text("token"), ...set };
    case "basic":
      return { type: "basic", username: text("username"), password: text("password"), ...set };
    case "apikey": {
      const place = readText(value.addTo);
      if (place === "cookie") return null;
      return {
        type: "apikey",
        key: text("key"),
        value: text("value"),
        in: place === "queryParams" ? "query" : "header",
        ...set,
      };
    }
    default:
      return null;
  }
}

function readBody(value: unknown, templates: TemplateReader, note: (reason: string) => void): RequestBody {
  if (!isRecord(value)) return { mode: "none", content: "" };
  const mime = readText(value.mimeType).split(";", 1)[0]?.trim().toLowerCase() ?? "";
  if (mime === "application/x-www-form-urlencoded" || mime === "multipart/form-data") {
    const params = Array.isArray(value.params) ? value.params.filter(isRecord) : [];
    const fields = params.filter((param) => {
      if (readText(param.type) !== "file") return true;
      note(Reason.fileField);
      return false;
    });
    return withFormRows(mime === "multipart/form-data" ? "form" : "urlencoded", rows(fields, templates));
  }
  const text = templates.read(readText(value.text));
  if (text === "") return { mode: "none", content: "" };
  // A GraphQL body is stored as the JSON that goes out: the query and its variables.
  if (mime === "application/graphql") return graphqlBodyFrom(text);
  const json = mime === "application/json" || mime.endsWith("+json");
  return { mode: json ? "json" : "raw", content: text };
}

export interface InsomniaRequestParts {
  method: string;
  url: string;
  params: KeyValueRow[];
  headers: KeyValueRow[];
  body: RequestBody;
  auth: InsomniaAuth;
  description: string;
}

export function readInsomniaRequest(
  resource: Json,
  templates: TemplateReader,
  note: (reason: string) => void,
): InsomniaRequestParts {
  const url = readUrl(templates.read(readText(resource.url)));
  return {
    method: readText(resource.method).trim().toUpperCase() || "GET",
    url: url.url,
    params: [...url.query, ...rows(member(resource, "parameters"), templates)],
    headers: rows(member(resource, "headers"), templates),
    body: readBody(member(resource, "body"), templates, note),
    auth: readInsomniaAuth(member(resource, "authentication"), templates),
    description: readText(resource.description),
  };
}
