// An operation's request body: JSON from its example or made up from its
// schema, form bodies as rows, anything else as raw text.
import { withFormRows } from "../../model/body";
import type { KeyValueRow, RequestBody } from "../../model/documents";
import { Reason } from "../collection/limits";
import { isRecord, member } from "../text";
import { exampleText, stringOf } from "./exampleText";
import { objectProperties, schemaExample } from "./schemaExample";

type Json = Record<string, unknown>;

export interface ReadBody {
  body: RequestBody;
  /** The media type, for a Content-Type row; empty when the body sets none. */
  contentType: string;
}

const NO_BODY: ReadBody = { body: { mode: "none", content: "" }, contentType: "" };

function isJsonMedia(media: string): boolean {
  const type = media.split(";", 1)[0]?.trim().toLowerCase() ?? "";
  return type === "application/json" || type === "text/json" || type.endsWith("+json") || type === "*/*";
}

/** JSON first, then the two form types, then whatever comes first. */
function chooseMedia(content: Json): string | undefined {
  const types = Object.keys(content);
  return (
    types.find(isJsonMedia) ??
    types.find((type) => type.startsWith("application/x-www-form-urlencoded")) ??
    types.find((type) => type.startsWith("multipart/form-data")) ??
    types[0]
  );
}

/** The media's own example, the first of its examples, else nothing. */
function mediaExample(media: unknown): { found: boolean; value?: unknown } {
  if (Object.hasOwn(isRecord(media) ? media : {}, "example")) return { found: true, value: member(media, "example") };
  const examples = member(media, "examples");
  if (isRecord(examples)) {
    const first = Object.values(examples)[0];
    if (isRecord(first) && Object.hasOwn(first, "value")) return { found: true, value: first.value };
  }
  return { found: false };
}

function isFileSchema(schema: unknown): boolean {
  const format = member(schema, "format");
  return format === "binary" || format === "base64" || member(schema, "type") === "file";
}

function formBody(mode: "form" | "urlencoded", media: unknown, note: (reason: string) => void): RequestBody {
  const schema = member(media, "schema");
  const example = mediaExample(media);
  const values = example.found && isRecord(example.value) ? example.value : schemaExample(schema);
  const { properties } = objectProperties(schema);
  const rows: KeyValueRow[] = [];
  const described = new Map(properties);
  const names = new Set([...described.keys(), ...(isRecord(values) ? Object.keys(values) : [])]);
  for (const name of names) {
    const property = described.get(name);
    if (isFileSchema(property)) {
      note(Reason.fileField);
      continue;
    }
    const value = member(values, name);
    if (value === undefined) continue;
    const made: KeyValueRow = { key: name, value: exampleText(value), enabled: true };
    const description = stringOf(member(property, "description"));
    if (description !== "") made.description = description.slice(0, 1000);
    rows.push(made);
  }
  return withFormRows(mode, rows);
}

export function readRequestBody(requestBody: unknown, note: (reason: string) => void): ReadBody {
  const content = member(requestBody, "content");
  if (!isRecord(content)) return NO_BODY;
  const type = chooseMedia(content);
  if (type === undefined) return NO_BODY;
  const media = content[type];
  if (type.startsWith("multipart/form-data")) return { body: formBody("form", media, note), contentType: "" };
  if (type.startsWith("application/x-www-form-urlencoded")) {
    return { body: formBody("urlencoded", media, note), contentType: type };
  }
  const example = mediaExample(media);
  if (isJsonMedia(type)) {
    const value = example.found ? example.value : schemaExample(member(media, "schema"));
    const text = value === undefined ? "" : exampleText(typeof value === "string" ? JSON.stringify(value) : value, 2);
    return { body: { mode: "json", content: text }, contentType: type === "*/*" ? "application/json" : type };
  }
  const raw = example.found && typeof example.value === "string" ? example.value : "";
  return { body: { mode: "raw", content: raw }, contentType: type };
}
