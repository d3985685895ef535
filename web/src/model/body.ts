// The rules of a request body: form-like bodies keep `content` in step with
// their enabled rows, and a change of mode carries the body over.
import type { BodyMode, KeyValueRow, RequestBody } from "./documents";
import { encodeFormRows, parseFormText } from "./formCodec";

export const DESCRIPTION_LIMIT = 1000;

export type FormLikeMode = "form" | "urlencoded";

export function isFormLike(mode: BodyMode): mode is FormLikeMode {
  return mode === "form" || mode === "urlencoded";
}

export function formRows(body: RequestBody): KeyValueRow[] {
  return body.rows ?? parseFormText(body.content);
}

export function withFormRows(mode: FormLikeMode, rows: readonly KeyValueRow[]): RequestBody {
  const copies = rows.map((row): KeyValueRow => {
    const { type: _type, ...rest } = row;
    return mode === "form" ? { ...rest, type: "text" } : rest;
  });
  return { mode, content: encodeFormRows(copies), rows: copies };
}

export function withBodyMode(body: RequestBody, mode: BodyMode): RequestBody {
  if (isFormLike(mode)) return withFormRows(mode, formRows(body));
  return { mode, content: isFormLike(body.mode) ? "" : body.content };
}

/** The editor keeps descriptions to their limit. */
export function limitDescription(text: string): string {
  return text.length > DESCRIPTION_LIMIT ? text.slice(0, DESCRIPTION_LIMIT) : text;
}
