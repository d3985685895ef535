// The rules of a request body: form-like bodies keep `content` in step with
// their enabled rows, and a change of mode carries the body over.
import type { BodyMode, KeyValueRow, RequestBody } from "./documents";
import { encodeFormRows, parseFormText } from "./formCodec";
import { graphqlBodyFrom, graphqlJsonDisplay, graphqlPartsOf } from "./graphql";

export const DESCRIPTION_LIMIT = 1000;

export type FormLikeMode = "form" | "urlencoded";

export function isFormLike(mode: BodyMode): mode is FormLikeMode {
  return mode === "form" || mode === "urlencoded";
}

export function formRows(body: RequestBody): KeyValueRow[] {
  return body.rows ?? parseFormText(body.content);
}

export function isFileRow(row: KeyValueRow): boolean {
  return row.type === "file";
}

/** A urlencoded body has text rows only: a file row carries over as its key alone. */
export function withFormRows(mode: FormLikeMode, rows: readonly KeyValueRow[]): RequestBody {
  const copies = rows.map((row): KeyValueRow => {
    const { type, src, contentType, ...rest } = row;
    if (mode === "urlencoded") return type === "file" ? { ...rest, value: "" } : rest;
    const typed: KeyValueRow = { ...rest, type: type === "file" ? "file" : "text" };
    if (type === "file") typed.src = src ?? "";
    if (contentType) typed.contentType = contentType;
    return typed;
  });
  // The encoded text stands for the text rows; a file's bytes are never in the page.
  return { mode, content: encodeFormRows(copies.filter((row) => !isFileRow(row))), rows: copies };
}

/**
 * The body in another mode. A GraphQL body turned into json shows the JSON it
 * sends, and a json GraphQL request ({"query": …}) turned into GraphQL is read
 * back into its parts; every other text stays as it is.
 */
export function withBodyMode(body: RequestBody, mode: BodyMode): RequestBody {
  if (mode === body.mode) return body;
  if (isFormLike(mode)) return withFormRows(mode, formRows(body));
  if (mode === "file") return { mode, content: "", src: body.src ?? "" };
  const content = isFormLike(body.mode) || body.mode === "file" ? "" : body.content;
  if (mode === "graphql") return graphqlBodyFrom(content);
  if (mode === "json" && body.mode === "graphql") {
    return { mode, content: graphqlJsonDisplay(body.content, graphqlPartsOf(body)) };
  }
  return { mode, content };
}

/** The editor keeps descriptions to their limit. */
export function limitDescription(text: string): string {
  return text.length > DESCRIPTION_LIMIT ? text.slice(0, DESCRIPTION_LIMIT) : text;
}
